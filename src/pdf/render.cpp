/*
 * Turns a scene into drawing calls on a PDF Document. render_into checks the page size, opens the
 * page, optionally brackets everything in a tagged section, and walks the scene nodes with a
 * PdfRenderer. The renderer's leaf hook sends each payload to the matching render overload, and
 * enter/leave push and pop graphics states around each group. Fonts are cached by the address of
 * their byte buffer, and images by pixels, field and target size, so each is loaded into the
 * document once. scene_to_pdf owns the Document and rewraps errors thrown by finish as Error with
 * a prefix.
 */
#include "pdf/render.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <string_view>
#include <tuple>
#include <utility>

#include "core/error.hpp"
#include "core/image_size.hpp"
#include "core/path_rules.hpp"
#include "core/walk.hpp"
#include "pdf/glyph_text.hpp"

namespace veltrano::pdf {

namespace {

Rgb8 rgb(core::Color c) { return {c.r, c.g, c.b}; }

// Alpha scaled to 0..1; the min caps the ratio at 1.
float opacity(core::Color c) { return std::min(c.a / 255.0f, 1.0f); }

Fill to_pdf_fill(core::Color color, core::FillRule rule) { return {rgb(color), opacity(color), rule}; }

// An absent scene stroke maps to nullopt, so the result can go straight to set_stroke and turn
// stroking off.
std::optional<Stroke> optional_stroke(const std::optional<core::Stroke>& stroke) {
  if (!stroke) return std::nullopt;
  return pdf::to_pdf_stroke(*stroke);
}

// Identity linear part with an (x, y) offset; callers push it, draw at the origin, and then pop.
Transform translation(double x, double y) {
  return {1, 0, 0, 1, static_cast<float>(x), static_cast<float>(y)};
}

// Shortest decimal text that reads back to the same double, written out without an exponent.
std::string size_text(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  char buf[64];
  const auto end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific).ptr;
  const std::string_view sci(buf, static_cast<size_t>(end - buf));
  // Example: 1500 becomes "1.5e+03", so digits are "15" and the exponent is 3; int_digits is 4, so
  // two zeros are padded to give "1500". For 0.025 ("2.5e-02"), int_digits is -1, giving "0." +
  // "0" + "25". The sign is left out of digits and put back from v.
  const size_t e_at = sci.find('e');
  std::string digits;
  for (const char c : sci.substr(0, e_at)) {
    if (c >= '0' && c <= '9') digits += c;
  }
  const int exponent = std::stoi(std::string(sci.substr(e_at + 1)));
  std::string out = v < 0 ? "-" : "";
  const int int_digits = exponent + 1;  // digits before the decimal point
  if (int_digits <= 0) {
    out += "0." + std::string(static_cast<size_t>(-int_digits), '0') + digits;
  } else if (static_cast<size_t>(int_digits) >= digits.size()) {
    out += digits + std::string(static_cast<size_t>(int_digits) - digits.size(), '0');
  } else {
    out += digits.substr(0, static_cast<size_t>(int_digits)) + "." +
           digits.substr(static_cast<size_t>(int_digits));
  }
  return out;
}

}  // namespace

// Receives the segments core::normalise_path emits and appends them as single-precision PathElems.
// replace_move overwrites the first point of the last element, so it needs path.elems to be
// non-empty.
struct PdfPathSink {
  Path& path;
  static std::array<float, 2> f32(double x, double y) {
    return {static_cast<float>(x), static_cast<float>(y)};
  }
  void move_to(double x, double y) { path.elems.push_back({core::SegKind::MoveTo, {f32(x, y)}}); }
  void replace_move(double x, double y) { path.elems.back().pts[0] = f32(x, y); }
  void line_to(double x, double y) { path.elems.push_back({core::SegKind::LineTo, {f32(x, y)}}); }
  void quad_to(double x1, double y1, double x, double y) {
    path.elems.push_back({core::SegKind::QuadTo, {f32(x1, y1), f32(x, y)}});
  }
  void cubic_to(double x1, double y1, double x2, double y2, double x, double y) {
    path.elems.push_back({core::SegKind::CubicTo, {f32(x1, y1), f32(x2, y2), f32(x, y)}});
  }
  void close() { path.elems.push_back({core::SegKind::Close, {}}); }
};

// The sink writes into `path` while normalise_path runs, so when normalisation fails the partly
// built path is dropped and nothing is returned.
std::optional<Path> to_pdf_path(std::span<const core::PathSeg> segments) {
  Path path;
  path.elems.reserve(segments.size() + 1);
  PdfPathSink sink{path};
  if (!core::normalise_path(segments, sink)) return std::nullopt;
  return path;
}

Stroke to_pdf_stroke(const core::Stroke& stroke) {
  Stroke out;
  out.color = rgb(stroke.color);
  out.opacity = opacity(stroke.color);
  out.width = static_cast<float>(stroke.width);
  out.miter_limit = 4.0f;  // the limit PNG and SVG use; PDF readers default to 10
  out.cap = stroke.cap;
  out.join = stroke.join;
  // The dash always starts at offset 0.
  if (stroke.dash) out.dash = Dash{*stroke.dash, 0.0f};
  return out;
}

// glyph_text_ranges must give one range per glyph, because texts[i] is read for every glyph index.
// pen is the sum of earlier advances, so x_offset is how far the glyph sits from where advances
// alone would put it. Example: size 10, first glyph at x=0 with advance 6, second at x=7 with
// advance 5; the second gets x_offset (7-6)/10 = 0.1 and x_advance 0.5.
std::vector<GlyphRecord> glyph_records(const core::GlyphRun& run) {
  std::vector<GlyphRecord> records;
  records.reserve(run.glyphs.size());
  const float size = run.size;
  const std::vector<TextRange> texts = glyph_text_ranges(run);
  float pen = 0;
  for (size_t i = 0; i < run.glyphs.size(); ++i) {
    const core::PositionedGlyph& g = run.glyphs[i];
    GlyphRecord r;
    r.glyph_id = g.glyph_id;
    r.text_start = texts[i].start;
    r.text_end = texts[i].end;
    r.x_advance = g.advance / size;
    r.x_offset = (g.x - pen) / size;
    r.y_offset = -g.y / size;
    r.y_advance = 0;
    pen += g.advance;
    records.push_back(r);
  }
  return records;
}

namespace {

// Draws the nodes the walk hands it; groups become nested graphics states.
class PdfRenderer final : public core::SceneVisitor {
 public:
  PdfRenderer(Document& document, double dpi) : doc_(document), dpi_(dpi) {}

  // draw_payload calls the lambda with the node's payload, and overload resolution on the payload
  // type picks the render method.
  void leaf(const core::Node& node, const core::Affine& transform) override {
    core::draw_payload(node, transform,
                       [this](const auto& payload, const core::Affine& t) { render(payload, t); });
  }
  bool enter(const core::GroupEntry& entry) override;
  void leave(const core::Group&) override;

 private:
  void render(const core::PathNode& node, const core::Affine&);
  void render(const core::TextNode& node, const core::Affine&);
  void render(const core::ImageNode& node, const core::Affine& transform);
  void render(const core::MarkersNode& node, const core::Affine&);
  FontId font_for(const core::FontData& font);
  ImageId embed(const core::ImageData& image, core::PixelSize size);

  Document& doc_;
  // Keyed by the address of the font's byte buffer: runs sharing that buffer share one FontId.
  std::map<const void*, FontId> fonts_;
  // Pixel buffer, resampling field and target width and height; the same pixels drawn at two sizes
  // are embedded twice.
  std::map<std::tuple<const void*, const void*, uint32_t, uint32_t>, ImageId> images_;
  std::vector<int> group_pushes_;  // per entered group, the states it pushed
  double dpi_;
};

}  // namespace

// Fill and stroke are set before every draw, so a node without a fill or stroke clears whatever
// the previous node left.
void PdfRenderer::render(const core::PathNode& node, const core::Affine&) {
  const auto path = to_pdf_path(node.path);
  if (!path) return;
  doc_.set_fill(node.fill ? std::optional(to_pdf_fill(*node.fill, node.fill_rule)) : std::nullopt);
  doc_.set_stroke(optional_stroke(node.stroke));
  doc_.draw_path(*path);
}

// A failed load throws InternalError; it is not cached, so nothing is stored for that key.
FontId PdfRenderer::font_for(const core::FontData& font) {
  const void* key = font.bytes.get();
  if (const auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  const auto id = doc_.load_font(font.bytes, font.index);
  if (!id) throw InternalError("invalid font data");
  fonts_.emplace(key, *id);
  return *id;
}

// Empty runs are skipped before font_for, so a font is loaded only when it has glyphs to draw. The
// stroke is cleared so glyphs are filled only.
void PdfRenderer::render(const core::TextNode& node, const core::Affine&) {
  for (const core::GlyphRun& run : node.runs) {
    if (run.glyphs.empty()) continue;
    const FontId font = font_for(run.font);
    const auto records = glyph_records(run);
    doc_.set_fill(to_pdf_fill(node.color, core::FillRule::NonZero));
    doc_.set_stroke(std::nullopt);
    doc_.draw_glyphs(static_cast<float>(node.x), static_cast<float>(node.y), font, run.size, records,
                     run.text);
  }
}

// The corners are put in order, so x, y is the smaller corner and w, h are non-negative. Example:
// x0=10, x1=4 gives x=4, w=6. The float check then rejects zero, NaN and sizes too large for
// float.
void PdfRenderer::render(const core::ImageNode& node, const core::Affine& transform) {
  const core::ImageData& image = node.image;
  const double x = std::min(node.x0, node.x1), w = std::max(node.x0, node.x1) - x;
  const double y = std::min(node.y0, node.y1), h = std::max(node.y0, node.y1) - y;
  const auto wf = static_cast<float>(w), hf = static_cast<float>(h);
  if (!(std::isfinite(wf) && wf > 0 && std::isfinite(hf) && hf > 0)) return;
  if (!image.holds_pixels()) return;

  // Sized exactly as the SVG writer sizes its embedded images.
  const core::PixelSize source{image.width, image.height};
  // When no size is chosen, the image keeps its source pixel size.
  const auto chosen = core::embedded_image_size(source, w, h, transform, dpi_);
  const core::PixelSize size = chosen ? *chosen : source;
  // Images sharing pixels may differ in the field they resample from.
  const void* field = image.field ? image.field->values.get() : nullptr;
  const auto key = std::make_tuple(static_cast<const void*>(image.rgba.get()), field, size.width, size.height);
  ImageId id;
  if (const auto it = images_.find(key); it != images_.end()) {
    id = it->second;
  } else {
    id = embed(image, size);
    images_.emplace(key, id);
  }
  // The translation puts the image's corner at (x, y), draw_image scales it to wf by hf, and pop
  // restores the state.
  doc_.push_transform(translation(x, y));
  doc_.draw_image(id, wf, hf);
  doc_.pop();
}

// If resampling gives nothing, the original pixels are embedded at their own size.
ImageId PdfRenderer::embed(const core::ImageData& image, core::PixelSize size) {
  if (size.width != image.width || size.height != image.height) {
    if (const auto resized = image.resampled_to(size.width, size.height)) {
      return doc_.create_image(*resized->rgba, resized->width, resized->height);
    }
  }
  return doc_.create_image(*image.rgba, image.width, image.height);
}

// Without per-marker colours, the marker is drawn once into a form and the form is placed at each
// position. With colours, the fill changes per marker, so the path is redrawn each time. Only
// min(colors, positions) markers are drawn: 3 colours and 5 positions give 3 markers.
void PdfRenderer::render(const core::MarkersNode& node, const core::Affine&) {
  const auto path = to_pdf_path(node.marker);
  if (!path || node.positions.empty()) return;
  const auto stroke = optional_stroke(node.stroke);
  if (!node.colors) {
    doc_.start_form();
    doc_.set_fill(node.fill ? std::optional(to_pdf_fill(*node.fill, node.fill_rule)) : std::nullopt);
    doc_.set_stroke(stroke);
    doc_.draw_path(*path);
    const FormId form = doc_.finish_form();
    for (const core::Point& p : node.positions) {
      doc_.push_transform(translation(p.x, p.y));
      doc_.draw_form(form);
      doc_.pop();
    }
    return;
  }
  const size_t count = std::min(node.colors->size(), node.positions.size());
  doc_.set_stroke(stroke);
  for (size_t i = 0; i < count; ++i) {
    doc_.push_transform(translation(node.positions[i].x, node.positions[i].y));
    doc_.set_fill(to_pdf_fill((*node.colors)[i], node.fill_rule));
    doc_.draw_path(*path);
    doc_.pop();
  }
}

// Each push is counted so leave pops exactly as many states as this group added. An identity
// transform is not pushed. A clip path that fails conversion is skipped, so the group is drawn
// unclipped. A count is recorded only when true is returned.
bool PdfRenderer::enter(const core::GroupEntry& entry) {
  // The other writers draw nothing through a transform that is not finite; written here its
  // entries would be clamped to numbers and the children drawn.
  if (!entry.finite) return false;
  const core::Group& group = entry.group;
  int pushes = 0;
  const core::Affine& t = group.transform;
  if (!(t == core::Affine{})) {
    doc_.push_transform({static_cast<float>(t.a), static_cast<float>(t.b), static_cast<float>(t.c),
                         static_cast<float>(t.d), static_cast<float>(t.e), static_cast<float>(t.f)});
    ++pushes;
  }
  if (entry.clip) {
    if (const auto clip = to_pdf_path(entry.clip->path)) {
      doc_.push_clip(*clip, entry.clip->fill_rule);
      ++pushes;
    }
  }
  if (entry.opacity < 1.0f) {
    doc_.push_opacity(entry.opacity);
    ++pushes;
  }
  group_pushes_.push_back(pushes);
  return true;
}

// Pops the states the matching enter pushed, innermost last-in first, then drops its count.
void PdfRenderer::leave(const core::Group&) {
  for (int pushes = group_pushes_.back(); pushes > 0; --pushes) doc_.pop();
  group_pushes_.pop_back();
}

// The size is checked after the cast to float, so doubles beyond float range fail too; the message
// prints the original doubles through size_text. The tagged section opens after start_page and
// before the walk, and the figure structure is set only after end_tagged.
void render_into(Document& document, const core::Scene& scene, const std::optional<std::string>& alt,
                 double dpi) {
  const auto width = static_cast<float>(scene.width);
  const auto height = static_cast<float>(scene.height);
  if (!(std::isfinite(width) && width > 0 && std::isfinite(height) && height > 0)) {
    throw Error("figure size must be positive, got " + size_text(scene.width) + " x " +
                size_text(scene.height) + " pt");
  }
  document.start_page(width, height);
  PdfRenderer renderer(document, dpi);
  if (alt) document.start_tagged();
  core::walk(scene.nodes, {}, renderer);
  if (alt) {
    document.end_tagged();
    document.set_figure_structure(*alt);
  }
}

// Tagged output without alt text uses "figure" as the alternate text. Only errors thrown by finish
// are caught; Error and InternalError from it both come out as Error with the same prefix.
std::string scene_to_pdf(const core::Scene& scene, bool tagged, const std::optional<std::string>& title,
                         const std::optional<std::string>& alt, double dpi) {
  Document document;
  if (tagged) {
    render_into(document, scene, alt ? *alt : std::string("figure"), dpi);
    document.set_metadata({title, "veltrano", "en"});
  } else {
    render_into(document, scene, std::nullopt, dpi);
  }
  try {
    return document.finish();
  } catch (const Error& e) {
    throw Error(std::string("PDF serialization failed: ") + e.what());
  } catch (const InternalError& e) {
    throw Error(std::string("PDF serialization failed: ") + e.what());
  }
}

}  // namespace veltrano::pdf
