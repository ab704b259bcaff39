#include "svg/writer.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "core/fixed_decimal.hpp"
#include "core/image_size.hpp"
#include "core/path_rules.hpp"
#include "core/walk.hpp"
#include "png/encode.hpp"
#include "svg/format.hpp"
#include "text/clusters.hpp"
#include "text/unicode.hpp"
#include "text/xml_escape.hpp"

namespace veltrano::svg {

namespace {

// Font family names and element ids: a prefix and a count.
std::string numbered(std::string_view prefix, uint64_t n) {
  std::string out(prefix);
  out += std::to_string(n);
  return out;
}

// ` name="`: the caller writes the value and the closing quote.
void open_attr(std::string& out, std::string_view name) {
  out += ' ';
  out += name;
  out += "=\"";
}

void attr(std::string& out, std::string_view name, std::string_view value) {
  open_attr(out, name);
  out += value;
  out += '"';
}

void fixed_attr(std::string& out, std::string_view name, double value) {
  open_attr(out, name);
  append_fixed(out, value);
  out += '"';
}

void hex_attr(std::string& out, std::string_view name, core::Color color) {
  open_attr(out, name);
  append_hex_color(out, color);
  out += '"';
}

void opacity_attr(std::string& out, std::string_view name, uint8_t alpha) {
  open_attr(out, name);
  append_opacity(out, alpha);
  out += '"';
}

void append_path_data(std::string& out, const core::Path& path) {
  static constexpr char letters[] = {'M', 'L', 'Q', 'C', 'Z'};
  // One segment at a time through a local buffer: the string grows once per segment.
  char segment[1 + 3 * 2 * (core::max_fixed_chars + 1) + 1];
  const size_t start = out.size();
  for (const core::PathSeg& seg : path) {
    char* end = segment;
    *end++ = letters[static_cast<size_t>(seg.kind)];
    if (seg.kind == core::SegKind::Close) *end++ = ' ';
    for (int i = 0; i < core::point_count(seg.kind); ++i) {
      end = core::write_fixed(end, seg.pts[i].x, 3);
      *end++ = ' ';
      end = core::write_fixed(end, seg.pts[i].y, 3);
      *end++ = ' ';
    }
    out.append(segment, end);
  }
  if (out.size() > start) out.pop_back();  // every segment ends with one space
}

void path_data_attr(std::string& out, const core::Path& path) {
  open_attr(out, "d");
  append_path_data(out, path);
  out += '"';
}

// Paths with a coordinate that is not finite in single precision are left out, as the raster
// renderer leaves them out.
bool finite_path(const core::Path& path) { return core::path_is_finite(path); }

bool finite_f32(double v) { return std::isfinite(static_cast<float>(v)); }

// A stroke the raster renderer draws; other widths draw no stroke.
bool stroke_is_drawn(const core::Stroke& stroke) { return finite_f32(stroke.width) && stroke.width >= 0; }

// A dash pattern the raster renderer dashes with; with any other the stroke is solid.
bool dash_is_drawn(const std::vector<float>& dash) {
  double period = 0;
  for (const float d : dash) {
    if (!(d >= 0)) return false;
    period += d;
  }
  return std::isfinite(period) && period > 0;
}

// Page sizes that cannot be drawn (not finite, negative) give an empty page.
double page_extent(double points) { return std::isfinite(points) && points > 0 ? points : 0.0; }

enum class Dash : bool { Omit, Write };

// The paint attributes shared by paths and markers, from `fill` on.
void append_paint(std::string& out, const std::optional<core::Color>& fill,
                  core::FillRule fill_rule, const std::optional<core::Stroke>& stroke, Dash dash) {
  if (fill) {
    hex_attr(out, "fill", *fill);
    if (fill->a != 255) opacity_attr(out, "fill-opacity", fill->a);
  } else {
    attr(out, "fill", "none");
  }
  if (fill_rule == core::FillRule::EvenOdd) attr(out, "fill-rule", "evenodd");
  if (!stroke || !stroke_is_drawn(*stroke)) {
    attr(out, "stroke", "none");
    return;
  }
  hex_attr(out, "stroke", stroke->color);
  fixed_attr(out, "stroke-width", stroke->width);
  if (stroke->color.a != 255) opacity_attr(out, "stroke-opacity", stroke->color.a);
  if (stroke->cap == core::LineCap::Round) attr(out, "stroke-linecap", "round");
  if (stroke->cap == core::LineCap::Square) attr(out, "stroke-linecap", "square");
  if (stroke->join == core::LineJoin::Round) attr(out, "stroke-linejoin", "round");
  if (stroke->join == core::LineJoin::Bevel) attr(out, "stroke-linejoin", "bevel");
  if (dash == Dash::Write && stroke->dash && dash_is_drawn(*stroke->dash)) {
    open_attr(out, "stroke-dasharray");
    for (size_t i = 0; i < stroke->dash->size(); ++i) {
      if (i > 0) out += ',';
      append_fixed(out, (*stroke->dash)[i]);
    }
    out += '"';
  }
}

// Registers the font of every text run, in tree order: groups that draw nothing included.
class FontCollector final : public core::SceneVisitor {
 public:
  FontCollector(FontList& fonts, std::string& style) : fonts_(fonts), style_(style) {}

  void leaf(const core::Node& node, const core::Affine&) override {
    const auto* text = std::get_if<core::TextNode>(&node.payload);
    if (!text) return;
    for (const core::GlyphRun& run : text->runs) add(run.font.bytes);
  }

 private:
  void add(const core::SharedBytes& bytes) {
    const void* identity = bytes.get();
    if (identity == nullptr) return;
    const bool known = std::any_of(fonts_.begin(), fonts_.end(),
                                   [&](const FontEntry& e) { return e.identity == identity; });
    if (known) return;
    std::string family = numbered("VeltranoFont", fonts_.size());
    style_ += "@font-face{font-family:'";
    style_ += family;
    style_ += "';src:url(data:font/ttf;base64,";
    append_base64(style_, *bytes);
    style_ += ") format('truetype');}\n";
    fonts_.push_back({identity, std::move(family)});
  }

  FontList& fonts_;
  std::string& style_;
};

// The state of one document being written: the body and the defs its elements refer to.
class SvgWriter final : public core::SceneVisitor {
 public:
  SvgWriter(const FontList& fonts, double dpi) : fonts_(fonts), dpi_(dpi) {}

  void leaf(const core::Node& node, const core::Affine& transform) override {
    core::draw_payload(node, transform,
                       [this](const auto& payload, const core::Affine& t) { render(payload, t); });
  }
  bool enter(const core::GroupEntry& entry) override;
  void leave(const core::Group&) override { body_ += "</g>\n"; }

  Content content() && { return {std::move(body_), std::move(defs_)}; }

 private:
  void render(const core::PathNode& node, const core::Affine&);
  void render(const core::TextNode& node, const core::Affine&);
  void render(const core::ImageNode& node, const core::Affine& transform);
  void render(const core::MarkersNode& node, const core::Affine&);
  const std::string* family_of(const core::FontData& font) const;

  std::string body_;
  std::string defs_;
  const FontList& fonts_;
  uint64_t next_clip_id_ = 0;
  uint64_t next_marker_id_ = 0;
  double dpi_;
};

}  // namespace

void collect_fonts(std::span<const core::Node> roots, FontList& fonts, std::string& style) {
  FontCollector collector(fonts, style);
  core::walk(roots, {}, collector);
}

std::string path_data(const core::Path& path) {
  std::string out;
  append_path_data(out, path);
  return out;
}

void SvgWriter::render(const core::PathNode& node, const core::Affine&) {
  if (!finite_path(node.path)) return;
  body_ += "<path";
  path_data_attr(body_, node.path);
  append_paint(body_, node.fill, node.fill_rule, node.stroke, Dash::Write);
  body_ += "/>\n";
}

const std::string* SvgWriter::family_of(const core::FontData& font) const {
  for (const FontEntry& entry : fonts_) {
    if (entry.identity == font.bytes.get()) return &entry.family;
  }
  return nullptr;
}

// Where the pen stands before each glyph of the run, relative to the text's origin, and after
// the last. Only glyph positions are stored, which include the shaper's offsets; the first
// glyph that advances is taken to sit at its pen position, as bases do (marks advance by
// nothing).
std::vector<double> pen_positions(const core::GlyphRun& run) {
  const auto base = std::find_if(run.glyphs.begin(), run.glyphs.end(),
                                 [](const core::PositionedGlyph& g) { return g.advance > 0; });
  double pen = base == run.glyphs.end() ? run.glyphs.front().x : base->x;
  for (auto g = run.glyphs.begin(); g < base; ++g) pen -= g->advance;
  std::vector<double> pens;
  pens.reserve(run.glyphs.size() + 1);
  for (const core::PositionedGlyph& g : run.glyphs) {
    pens.push_back(pen);
    pen += g.advance;
  }
  pens.push_back(pen);
  return pens;
}

bool right_to_left(const core::GlyphRun& run) {
  return std::adjacent_find(run.glyphs.begin(), run.glyphs.end(),
                            [](const core::PositionedGlyph& a, const core::PositionedGlyph& b) {
                              return b.cluster < a.cluster;
                            }) != run.glyphs.end();
}

bool is_space(std::string_view text) {
  bool space = true;
  text::for_each_char(text, [&](const text::CharAt& c) { space = space && text::is_neutral(c.code); });
  return space;
}

// The words of the run and the spaces between them, in run order: each is placed where its
// glyphs start (at its right end when right to left), so a reader's own advances shift no more
// than one word.
void append_words(std::string& out, const core::TextNode& node, const core::GlyphRun& run, bool rtl) {
  const std::vector<double> pens = pen_positions(run);
  const std::string_view text(run.text);
  const std::vector<text::GlyphCluster> clusters = text::glyph_clusters(run);
  const auto text_of = [&](const text::GlyphCluster& c) {
    return text.substr(c.text_start, c.text_end - c.text_start);
  };
  for (size_t first = 0; first < clusters.size();) {
    const bool space = is_space(text_of(clusters[first]));
    size_t end = first + 1;
    while (end < clusters.size() && is_space(text_of(clusters[end])) == space) ++end;
    uint32_t start_byte = clusters[first].text_start, end_byte = clusters[first].text_end;
    for (size_t k = first; k < end; ++k) {
      start_byte = std::min(start_byte, clusters[k].text_start);
      end_byte = std::max(end_byte, clusters[k].text_end);
    }
    const text::GlyphCluster& last = clusters[end - 1];
    out += "<tspan";
    fixed_attr(out, "x", node.x + (rtl ? pens[last.first + last.count] : pens[clusters[first].first]));
    fixed_attr(out, "y", node.y);
    out += '>';
    text::append_xml_escaped(out, text.substr(start_byte, end_byte - start_byte), text::Apostrophe::AsIs);
    out += "</tspan>";
    first = end;
  }
}

void SvgWriter::render(const core::TextNode& node, const core::Affine&) {
  for (const core::GlyphRun& run : node.runs) {
    if (run.glyphs.empty() || !(run.size >= 0) || !std::isfinite(run.size)) continue;
    const bool placed = std::all_of(run.glyphs.begin(), run.glyphs.end(), [&](const core::PositionedGlyph& g) {
      return finite_f32(node.x + g.x) && finite_f32(node.y - g.y);
    });
    if (!placed) continue;
    body_ += "<text";
    // Readers give x and y values to characters in text order, so positions are listed per
    // glyph only where glyphs and characters pair up one to one. Any other run (ligatures,
    // marks, right-to-left) is placed word by word and shaped by the reader from the words'
    // characters with the same font, in the order the glyphs run: bidi-override keeps the
    // reader from reordering what the shaper already ordered.
    const bool per_glyph = text::one_glyph_per_character(run);
    const bool rtl = !per_glyph && right_to_left(run);
    if (per_glyph) {
      const auto positions = [&](std::string_view name, double origin, auto offset) {
        open_attr(body_, name);
        for (size_t i = 0; i < run.glyphs.size(); ++i) {
          if (i > 0) body_ += ' ';
          append_fixed(body_, origin + offset(run.glyphs[i]));
        }
        body_ += '"';
      };
      positions("x", node.x, [](const core::PositionedGlyph& g) { return double{g.x}; });
      // The shaper's y is y-up; the page is y-down.
      positions("y", node.y, [](const core::PositionedGlyph& g) { return 0.0 - g.y; });
    }
    const std::string* family = family_of(run.font);
    open_attr(body_, "font-family");
    body_ += '\'';
    body_ += family ? std::string_view(*family) : "sans-serif";
    body_ += "', sans-serif\"";
    open_attr(body_, "font-size");
    append_short(body_, run.size);
    body_ += '"';
    hex_attr(body_, "fill", node.color);
    if (node.color.a != 255) opacity_attr(body_, "opacity", node.color.a);
    if (!per_glyph) {
      attr(body_, "direction", rtl ? "rtl" : "ltr");
      attr(body_, "unicode-bidi", "bidi-override");
    }
    attr(body_, "xml:space", "preserve");
    body_ += '>';
    if (per_glyph) {
      text::append_xml_escaped(body_, run.text, text::Apostrophe::AsIs);
    } else {
      append_words(body_, node, run, rtl);
    }
    body_ += "</text>\n";
  }
}

void SvgWriter::render(const core::ImageNode& node, const core::Affine& transform) {
  const core::ImageData& source = node.image;
  // A grid without pixels, or a buffer that does not match its size, has nothing to encode.
  if (!source.holds_pixels()) return;
  const double x = std::fmin(node.x0, node.x1);
  const double y = std::fmin(node.y0, node.y1);
  const double w = std::fmax(node.x0, node.x1) - x;
  const double h = std::fmax(node.y0, node.y1) - y;
  if (!finite_f32(x) || !finite_f32(y) || !finite_f32(w) || !finite_f32(h)) return;

  std::optional<core::ImageData> resampled;
  if (const auto target =
          core::embedded_image_size({source.width, source.height}, w, h, transform, dpi_)) {
    resampled = source.resampled_to(target->width, target->height);
  }
  const core::ImageData* pixels = resampled ? &*resampled : &source;

  body_ += "<image";
  fixed_attr(body_, "x", x);
  fixed_attr(body_, "y", y);
  fixed_attr(body_, "width", w);
  fixed_attr(body_, "height", h);
  attr(body_, "preserveAspectRatio", "none");
  open_attr(body_, "xlink:href");
  body_ += "data:image/png;base64,";
  const std::vector<uint8_t> encoded = png::encode_png(
      *pixels->rgba, pixels->width, pixels->height, png::pixels_per_metre(core::dpi_for_images(dpi_)));
  append_base64(body_, encoded);
  body_ += "\"/>\n";
}

void SvgWriter::render(const core::MarkersNode& node, const core::Affine&) {
  if (node.positions.empty() || !finite_path(node.marker)) return;
  const std::string id = numbered("m", next_marker_id_++);
  defs_ += "<path";
  attr(defs_, "id", id);
  path_data_attr(defs_, node.marker);
  defs_ += "/>\n";

  body_ += "<g";
  append_paint(body_, node.fill, node.fill_rule, node.stroke, Dash::Omit);
  body_ += ">\n";
  const size_t count =
      node.colors ? std::min(node.colors->size(), node.positions.size()) : node.positions.size();
  for (size_t i = 0; i < count; ++i) {
    if (!finite_f32(node.positions[i].x) || !finite_f32(node.positions[i].y)) continue;
    body_ += "<use";
    open_attr(body_, "xlink:href");
    body_ += '#';
    body_ += id;
    body_ += '"';
    fixed_attr(body_, "x", node.positions[i].x);
    fixed_attr(body_, "y", node.positions[i].y);
    if (node.colors) {
      const core::Color color = (*node.colors)[i];
      hex_attr(body_, "fill", color);
      if (color.a != 255) opacity_attr(body_, "fill-opacity", color.a);
    }
    body_ += "/>\n";
  }
  body_ += "</g>\n";
}

bool SvgWriter::enter(const core::GroupEntry& entry) {
  // The raster renderer draws nothing through a transform that is not finite.
  if (!entry.finite) return false;
  const core::Group& group = entry.group;
  const core::Affine& g = group.transform;
  body_ += "<g";
  if (!(g == core::Affine{})) {
    open_attr(body_, "transform");
    body_ += "matrix(";
    for (const double v : {g.a, g.b, g.c, g.d, g.e}) {
      append_fixed(body_, v);
      body_ += ',';
    }
    append_fixed(body_, g.f);
    body_ += ")\"";
  }
  if (entry.opacity < 1.0f) fixed_attr(body_, "opacity", entry.opacity);
  // A clip the path rules make nothing of leaves the children unclipped, as in the raster.
  if (entry.clip) {
    const std::string id = numbered("clip", next_clip_id_++);
    defs_ += "<clipPath";
    attr(defs_, "id", id);
    attr(defs_, "clipPathUnits", "userSpaceOnUse");
    defs_ += "><path";
    path_data_attr(defs_, entry.clip->path);
    if (entry.clip->fill_rule == core::FillRule::EvenOdd) attr(defs_, "clip-rule", "evenodd");
    defs_ += "/></clipPath>\n";
    open_attr(body_, "clip-path");
    body_ += "url(#";
    body_ += id;
    body_ += ")\"";
  }
  body_ += ">\n";
  return true;
}

Content write_content(std::span<const core::Node> nodes, const FontList& fonts, double dpi) {
  SvgWriter writer(fonts, dpi);
  core::walk(nodes, {}, writer);
  return std::move(writer).content();
}

std::string to_svg(const core::Scene& scene, double dpi) {
  FontList fonts;
  std::string style;
  collect_fonts(scene.nodes, fonts, style);
  const Content content = write_content(scene.nodes, fonts, dpi);

  std::string doc;
  doc.reserve(content.body.size() + content.defs.size() + style.size() + 512);
  doc += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg";
  attr(doc, "xmlns", "http://www.w3.org/2000/svg");
  attr(doc, "xmlns:xlink", "http://www.w3.org/1999/xlink");
  const double width = page_extent(scene.width), height = page_extent(scene.height);
  open_attr(doc, "width");
  append_short(doc, width);
  doc += "pt\"";
  open_attr(doc, "height");
  append_short(doc, height);
  doc += "pt\"";
  open_attr(doc, "viewBox");
  doc += "0 0 ";
  append_short(doc, width);
  doc += ' ';
  append_short(doc, height);
  doc += "\">\n";
  if (!style.empty() || !content.defs.empty()) {
    doc += "<defs>";
    if (!style.empty()) {
      doc += "<style>\n";
      doc += style;
      doc += "</style>";
    }
    doc += content.defs;
    doc += "</defs>\n";
  }
  doc += content.body;
  doc += "</svg>\n";
  return doc;
}

}  // namespace veltrano::svg
