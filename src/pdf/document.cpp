/*
 * Writes a one-page PDF. Drawing calls append content-stream operators to the innermost open
 * frame, which is the page, a transparency group opened by push_opacity, or a form opened by
 * start_form. Each frame keeps a stack of the graphics state it last wrote, so colors, stroke
 * settings and alphas are emitted only when they change. Pushes and pops must balance within a
 * frame; popping a group or finishing a form writes it as a form XObject named /X<n> in one shared
 * resource dictionary. finish closes what is still open, then writes the fonts, resources, page,
 * catalog, optional structure tree and metadata.
 */
#include "pdf/document.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/error.hpp"
#include "pdf/syntax.hpp"

namespace veltrano::pdf {

namespace {

enum FrameKind { PageFrame = 0, GroupFrame = 1, FormFrame = 2 };

// Returns alpha in thousandths, clamped to [0, 1000]. The negated comparison also maps NaN to 0.
// For example, 0.4567 gives 457, and 2.0 gives 1000.
int alpha_milli(float alpha) {
  if (!(alpha > 0)) return 0;
  return static_cast<int>(std::lround(std::min(alpha, 1.0f) * 1000.0f));
}

// Scales each 0..255 component to 0..1, so 51 becomes 0.2.
void put_color(std::string& out, Rgb8 c) {
  put_number(out, c.r / 255.0);
  put_operand(out, c.g / 255.0);
  put_operand(out, c.b / 255.0);
}

void put_point(std::string& out, const std::array<float, 2>& p) {
  put_number(out, p[0]);
  put_operand(out, p[1]);
}

// Without a dash, this writes an empty array with offset zero, which is the solid pattern.
std::string dash_text(const std::optional<Dash>& dash) {
  std::string out = "[";
  if (dash) {
    for (size_t i = 0; i < dash->array.size(); ++i) {
      if (i) out += ' ';
      put_number(out, dash->array[i]);
    }
  }
  out += "] ";
  put_number(out, dash ? dash->offset : 0.0f);
  return out;
}

// A dash pattern PDF readers accept: finite, non-negative lengths that are not all zero.
bool usable_dash(const Dash& dash) {
  double total = 0;
  for (const float v : dash.array) {
    if (!std::isfinite(v) || v < 0) return false;
    total += v;
  }
  // An empty array or an all-zero total is rejected because such a pattern would never advance
  // along the path.
  return !dash.array.empty() && total > 0 && std::isfinite(dash.offset);
}

// Length of the path's control polygon: an upper bound of the length a dash pattern runs along.
double control_length(const Path& path) {
  double length = 0;
  std::array<float, 2> last{0, 0};
  for (const PathElem& e : path.elems) {
    const int n = core::point_count(e.kind);
    for (int i = 0; i < n; ++i) {
      // MoveTo only moves the pen, so gaps between subpaths add no length.
      if (e.kind != core::SegKind::MoveTo) length += std::hypot(e.pts[i][0] - last[0], e.pts[i][1] - last[1]);
      last = e.pts[i];
    }
  }
  return length;
}

// Readers take minutes over a path cut into more dashes than this, which would only show as an
// evenly grey line; such a path is stroked solid, as the raster renderer strokes it.
constexpr double max_dashes = 1e6;

std::optional<Dash> drawn_dash(const Stroke& stroke, const Path& path) {
  if (!stroke.dash || !usable_dash(*stroke.dash)) return std::nullopt;
  double period = 0;
  for (const float v : stroke.dash->array) period += v;
  // The ratio counts dash periods along the path. For example, a control length of 3,000,000 with
  // a period of 2 gives 1.5e6 periods, so the path is stroked solid.
  if (control_length(path) / period > max_dashes) return std::nullopt;
  return stroke.dash;
}

bool usable_stroke(const std::optional<Stroke>& stroke) {
  // A zero, negative or non-finite width means nothing is stroked.
  return stroke && std::isfinite(stroke->width) && stroke->width > 0;
}

}  // namespace

// Holds the values last written at one save level. An empty field has not been written yet, so its
// first use always emits the operator.
struct Document::GraphicsState {
  std::optional<Rgb8> fill, stroke;
  std::optional<int> fill_alpha, stroke_alpha;
  std::optional<float> width, miter;
  std::optional<core::LineCap> cap;
  std::optional<core::LineJoin> join;
  std::optional<std::string> dash;
};

struct Document::Frame {
  int kind = PageFrame;
  std::string content;
  std::vector<GraphicsState> states;
  // The group's opacity, applied when pop paints the finished group into its parent.
  float alpha = 1;
  // Extent of a form's content in its own space.
  double bounds[4] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                      -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  // Set once content whose extent is not tracked (a transform, text or a nested form) enters a
  // form; finish_form then gives the form a huge box.
  bool unbounded = false;
};

// Records each push so that pop can undo it. kind says whether a q was written, a group frame was
// opened, or neither. frame_depth is the frames_ size the pop must find, and saved_ctm restores
// ctm_.
struct Document::Push {
  enum Kind { State, Opacity, Nothing } kind;
  size_t frame_depth;
  core::Affine saved_ctm;
};

Document::Document() {
  // Allocated up front because every form dictionary and the page reference the shared resources
  // before finish fills them in.
  resources_ = store_.allocate();
  page_ = store_.allocate();
}

Document::~Document() = default;

Document::Frame& Document::frame() {
  if (frames_.empty()) throw InternalError("PDF page not started");
  return *frames_.back();
}

Document::GraphicsState& Document::state() { return frame().states.back(); }

void Document::open_frame(int kind) {
  auto f = std::make_unique<Frame>();
  f->kind = kind;
  f->states.emplace_back();
  // Transparency groups start with alpha 1; forms inherit it from where they are drawn.
  if (kind != FormFrame) f->states.back().fill_alpha = f->states.back().stroke_alpha = 1000;
  frames_.push_back(std::move(f));
}

void Document::start_page(float width, float height) {
  if (page_started_) throw InternalError("a PDF document here has one page");
  page_started_ = true;
  page_width_ = width;
  page_height_ = height;
  open_frame(PageFrame);
  // Flips the y axis so user space has its origin at the top left. With a height of 800, user
  // point (0,0) lands at page point (0,800).
  ctm_ = core::Affine{1, 0, 0, -1, 0, static_cast<double>(height)};
  std::string& out = frame().content;
  out += "1 0 0 -1 0";
  put_operand(out, height);
  out += " cm\n";
}

void Document::push_transform(const Transform& t) {
  Frame& f = frame();
  const double v[6] = {t.a, t.b, t.c, t.d, t.e, t.f};
  f.content += 'q';
  for (const double x : v) put_operand(f.content, x);
  f.content += " cm\n";
  // Copies the current state so the level saved by q is what the matching Q returns to.
  f.states.push_back(f.states.back());
  // Form bounds are measured in the form's own space, and transformed coordinates no longer are,
  // so the extent is given up.
  if (f.kind == FormFrame) f.unbounded = true;
  pushes_.push_back({Push::State, frames_.size(), ctm_});
  // Tracked with the values the reader sees.
  ctm_ = ctm_.then_inside(core::Affine{as_written(t.a), as_written(t.b), as_written(t.c),
                                       as_written(t.d), as_written(t.e), as_written(t.f)});
}

void Document::push_clip(const Path& path, core::FillRule rule) {
  Frame& f = frame();
  f.content += "q\n";
  put_path(path);
  // W or W* sets the clip, and n ends the path without painting it.
  f.content += rule == core::FillRule::EvenOdd ? "W* n\n" : "W n\n";
  f.states.push_back(f.states.back());
  pushes_.push_back({Push::State, frames_.size(), ctm_});
}

void Document::push_opacity(float alpha) {
  // Full opacity needs no group: the content is painted directly.
  if (!(alpha < 1.0f)) {
    pushes_.push_back({Push::Nothing, frames_.size(), ctm_});
    return;
  }
  // The depth is one more than now because the group frame opened next must still be innermost
  // when the pop comes.
  pushes_.push_back({Push::Opacity, frames_.size() + 1, ctm_});
  open_frame(GroupFrame);
  frame().alpha = alpha;
}

void Document::pop() {
  if (pushes_.empty()) throw InternalError("PDF state stack underflow");
  const Push push = pushes_.back();
  pushes_.pop_back();
  // A push must be popped while its own frame is innermost; a form opened in between and left open
  // fails here.
  if (push.frame_depth != frames_.size()) throw InternalError("unbalanced PDF state stack");
  ctm_ = push.saved_ctm;
  if (push.kind == Push::Nothing) return;
  if (push.kind == Push::State) {
    Frame& f = frame();
    f.content += "Q\n";
    f.states.pop_back();
    return;
  }

  std::unique_ptr<Frame> group = std::move(frames_.back());
  frames_.pop_back();
  // The group's box is the page seen from the group's user space.
  const double det = ctm_.a * ctm_.d - ctm_.b * ctm_.c;
  // An empty group, or a user space that cannot be inverted, is dropped without drawing anything.
  if (group->content.empty() || !std::isfinite(det) || det == 0) return;
  // Inverts the 2x2 part and the translation. For the start_page flip with height 800,
  // (1,0,0,-1,0,800), det is -1 and the inverse is that same flip.
  const core::Affine inverse{ctm_.d / det, -ctm_.b / det, -ctm_.c / det, ctm_.a / det,
                             (ctm_.c * ctm_.f - ctm_.d * ctm_.e) / det,
                             (ctm_.b * ctm_.e - ctm_.a * ctm_.f) / det};
  double bbox[4] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                    -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  for (const core::Point corner : {core::Point{0, 0}, core::Point{page_width_, 0},
                                   core::Point{0, page_height_}, core::Point{page_width_, page_height_}}) {
    const core::Point p = inverse.apply(corner);
    bbox[0] = std::min(bbox[0], p.x);
    bbox[1] = std::min(bbox[1], p.y);
    bbox[2] = std::max(bbox[2], p.x);
    bbox[3] = std::max(bbox[3], p.y);
  }
  const ObjRef ref = write_form(
      *group, " /Group << /Type /Group /S /Transparency /I true /CS /DeviceRGB >>", bbox);
  xobjects_.push_back(ref);
  // Paints the group with its alpha for both fill and stroke, inside q/Q so the gs does not leak
  // into later drawing.
  const int milli = alpha_milli(group->alpha);
  std::string& out = frame().content;
  out += "q ";
  out += ext_gstate_name(milli, milli);
  out += " gs /X";
  // The XObject name is its index in xobjects_, matching resource_dictionary.
  out += std::to_string(xobjects_.size() - 1);
  out += " Do Q\n";
}

ObjRef Document::write_form(const Frame& f, std::string_view extra_entries, const double bbox[4]) {
  const ObjRef ref = store_.allocate();
  std::string dict = " /Type /XObject /Subtype /Form /BBox [";
  for (int i = 0; i < 4; ++i) put_operand(dict, bbox[i]);
  dict += " ]";
  dict += extra_entries;
  dict += " /Resources" + reference(resources_);
  store_.set_stream(ref, dict, f.content, Packing::Fast);
  return ref;
}

std::string Document::ext_gstate_name(int fill_milli, int stroke_milli) {
  // The key is unique because stroke is at most 1000. For example, (500, 1000) gives 501500, and
  // repeated pairs reuse the same /G name.
  const int key = fill_milli * 1001 + stroke_milli;
  auto [it, inserted] = ext_gstate_index_.try_emplace(key, ext_gstates_.size());
  if (inserted) ext_gstates_.emplace_back(fill_milli, stroke_milli);
  return "/G" + std::to_string(it->second);
}

void Document::apply_alpha(std::optional<float> fill_alpha, std::optional<float> stroke_alpha) {
  GraphicsState& s = state();
  // An alpha that is not given keeps the current one, taken as 1000 when nothing is written yet.
  const int want_fill = fill_alpha ? alpha_milli(*fill_alpha) : s.fill_alpha.value_or(1000);
  const int want_stroke = stroke_alpha ? alpha_milli(*stroke_alpha) : s.stroke_alpha.value_or(1000);
  if (s.fill_alpha == want_fill && s.stroke_alpha == want_stroke) return;
  std::string& out = frame().content;
  out += ext_gstate_name(want_fill, want_stroke);
  out += " gs\n";
  s.fill_alpha = want_fill;
  s.stroke_alpha = want_stroke;
}

void Document::apply_fill(const Fill& fill) {
  GraphicsState& s = state();
  if (s.fill != fill.color) {
    std::string& out = frame().content;
    put_color(out, fill.color);
    out += " rg\n";
    s.fill = fill.color;
  }
}

void Document::apply_stroke(const Stroke& stroke, const Path& path) {
  GraphicsState& s = state();
  std::string& out = frame().content;
  if (s.stroke != stroke.color) {
    put_color(out, stroke.color);
    out += " RG\n";
    s.stroke = stroke.color;
  }
  if (s.width != stroke.width) {
    put_number(out, stroke.width);
    out += " w\n";
    s.width = stroke.width;
  }
  if (s.cap != stroke.cap) {
    out += std::to_string(static_cast<int>(stroke.cap));
    out += " J\n";
    s.cap = stroke.cap;
  }
  if (s.join != stroke.join) {
    out += std::to_string(static_cast<int>(stroke.join));
    out += " j\n";
    s.join = stroke.join;
  }
  // A non-finite limit becomes 10, and limits below 1 are raised to 1.
  const float miter = std::isfinite(stroke.miter_limit) ? std::max(stroke.miter_limit, 1.0f) : 10.0f;
  if (s.miter != miter) {
    put_number(out, miter);
    out += " M\n";
    s.miter = miter;
  }
  // The pattern is compared as text, so an unchanged dash writes nothing. A dash that is unusable
  // or too fine writes the solid pattern.
  std::string pattern = dash_text(drawn_dash(stroke, path));
  if (s.dash != pattern) {
    out += pattern;
    out += " d\n";
    s.dash = std::move(pattern);
  }
}

void Document::set_fill(std::optional<Fill> fill) { fill_ = std::move(fill); }
void Document::set_stroke(std::optional<Stroke> stroke) { stroke_ = std::move(stroke); }

void Document::put_path(const Path& path) {
  std::string& out = frame().content;
  // current tracks the pen for the quad conversion, and Close returns it to the subpath start.
  std::array<float, 2> current{0, 0}, start{0, 0};
  for (const PathElem& e : path.elems) {
    switch (e.kind) {
      case core::SegKind::MoveTo:
        put_point(out, e.pts[0]);
        out += " m\n";
        current = start = e.pts[0];
        break;
      case core::SegKind::LineTo:
        put_point(out, e.pts[0]);
        out += " l\n";
        current = e.pts[0];
        break;
      case core::SegKind::QuadTo: {
        // The cubic with the same curve: controls two thirds of the way to the quad's control.
        const auto& q = e.pts[0];
        const auto& p = e.pts[1];
        // For example, with current (0,0), control (3,3) and end (6,0), c1 is (2,2) and c2 is
        // (4,2).
        const double c1x = current[0] + 2.0 / 3.0 * (q[0] - current[0]);
        const double c1y = current[1] + 2.0 / 3.0 * (q[1] - current[1]);
        const double c2x = p[0] + 2.0 / 3.0 * (q[0] - p[0]);
        const double c2y = p[1] + 2.0 / 3.0 * (q[1] - p[1]);
        put_number(out, c1x);
        put_operand(out, c1y);
        put_operand(out, c2x);
        put_operand(out, c2y);
        out += ' ';
        put_point(out, p);
        out += " c\n";
        current = p;
        break;
      }
      case core::SegKind::CubicTo:
        put_point(out, e.pts[0]);
        out += ' ';
        put_point(out, e.pts[1]);
        out += ' ';
        put_point(out, e.pts[2]);
        out += " c\n";
        current = e.pts[2];
        break;
      case core::SegKind::Close:
        out += "h\n";
        current = start;
        break;
    }
  }
}

// Only forms track extent. Curve control points enclose their curves, so padding each point by the
// stroke extent gives a box that cannot be too small.
void Document::include_in_bounds(const Path& path, float stroke_extent) {
  Frame& f = frame();
  if (f.kind != FormFrame) return;
  for (const PathElem& e : path.elems) {
    for (int i = 0; i < core::point_count(e.kind); ++i) {
      f.bounds[0] = std::min<double>(f.bounds[0], e.pts[i][0] - stroke_extent);
      f.bounds[1] = std::min<double>(f.bounds[1], e.pts[i][1] - stroke_extent);
      f.bounds[2] = std::max<double>(f.bounds[2], e.pts[i][0] + stroke_extent);
      f.bounds[3] = std::max<double>(f.bounds[3], e.pts[i][1] + stroke_extent);
    }
  }
}

void Document::draw_path(const Path& path) {
  const bool stroked = usable_stroke(stroke_);
  if (!fill_ && !stroked) return;
  if (fill_) apply_fill(*fill_);
  if (stroked) apply_stroke(*stroke_, path);
  apply_alpha(fill_ ? std::optional(fill_->opacity) : std::nullopt,
              stroked ? std::optional(stroke_->opacity) : std::nullopt);
  put_path(path);
  const bool even_odd = fill_ && fill_->rule == core::FillRule::EvenOdd;
  std::string& out = frame().content;
  if (fill_ && stroked) {
    out += even_odd ? "B*\n" : "B\n";
  } else if (fill_) {
    out += even_odd ? "f*\n" : "f\n";
  } else {
    out += "S\n";
  }
  float extent = 0;
  // Half the width scaled by the miter limit, but at least 1.5, covers miter joins and caps. For
  // example, width 2 with miter 10 gives 10.
  if (stroked) extent = stroke_->width * 0.5f * std::max(state().miter.value_or(10.0f), 1.5f);
  include_in_bounds(path, extent);
}

std::optional<FontId> Document::load_font(const core::SharedBytes& bytes, uint32_t index) {
  auto font = EmbeddedFont::load(bytes, index);
  if (!font) return std::nullopt;
  // The returned id indexes fonts_ and names the font /F<id> in the resources.
  fonts_.push_back({std::move(font), store_.allocate()});
  return fonts_.size() - 1;
}

void Document::draw_glyphs(float x, float y, FontId font_id, float size,
                           std::span<const GlyphRecord> glyphs, std::string_view text) {
  if (font_id >= fonts_.size()) throw InternalError("unknown PDF font");
  // Text is painted with the fill only, so without a fill nothing is drawn.
  if (!fill_ || glyphs.empty() || !(size > 0) || !std::isfinite(size)) return;
  EmbeddedFont& font = *fonts_[font_id].font;
  apply_fill(*fill_);
  apply_alpha(fill_->opacity, std::nullopt);
  Frame& f = frame();
  std::string& out = f.content;
  out += "BT /F";
  out += std::to_string(font_id);
  put_operand(out, size);
  out += " Tf\n";

  // Glyphs sharing a baseline go into one TJ array; a number moves the pen to where the
  // shaper put the next glyph.
  double pen_x = 0, pen_y = 0;
  double line_y = std::numeric_limits<double>::quiet_NaN();
  double cursor = 0;  // current text position on the line, in points
  bool in_array = false, in_string = false;
  const auto close_string = [&] {
    if (in_string) out += '>';
    in_string = false;
  };
  const auto close_array = [&] {
    close_string();
    if (in_array) out += "] TJ\n";
    in_array = false;
  };
  for (const GlyphRecord& g : glyphs) {
    // Offsets and advances are in ems, and multiplying by size turns them into points. The pen
    // advances even for a skipped glyph, so later glyphs keep their places.
    const double exact_x = x + (pen_x + g.x_offset) * size;
    const double exact_y = y + (pen_y + g.y_offset) * size;
    pen_x += g.x_advance;
    pen_y += g.y_advance;
    if (!std::isfinite(exact_x) || !std::isfinite(exact_y)) continue;
    const double gx = as_written(exact_x), gy = as_written(exact_y);
    // The glyph's text range is clamped into text, so a range out of bounds maps to an empty or
    // shortened string.
    const size_t start = std::min<size_t>(g.text_start, text.size());
    const size_t end = std::clamp<size_t>(g.text_end, start, text.size());
    const uint16_t gid = font.use(g.glyph_id, text.substr(start, end - start));
    // A new baseline closes the open TJ and sets an absolute text matrix. Its -1 undoes the page
    // flip so glyphs stand upright.
    if (gy != line_y) {
      close_array();
      out += "1 0 0 -1";
      put_operand(out, gx);
      put_operand(out, gy);
      out += " Tm\n[";
      in_array = true;
      line_y = gy;
      cursor = gx;
    } else if (const double shift = gx - cursor; std::fabs(shift) >= 0.0005) {
      close_string();
      put_number(out, -shift * 1000.0 / size);
      cursor = gx;
    }
    if (!in_string) out += '<';
    in_string = true;
    put_hex16(out, gid);
    // Advances by the width the reader will use for this glyph (in thousandths of an em), so the
    // next shift is measured from where the reader's pen really is.
    cursor += font.width(gid) / 1000.0 * size;
  }
  close_array();
  out += "ET\n";
  // Text extent is not tracked, so the form becomes unbounded.
  if (f.kind == FormFrame) f.unbounded = true;
}

ImageId Document::create_image(std::span<const uint8_t> rgba, uint32_t width, uint32_t height) {
  const size_t pixels = static_cast<size_t>(width) * height;
  // pixels / width != height catches a wrapped product. The buffer must hold exactly four bytes
  // per pixel.
  if (width == 0 || height == 0 || pixels / width != height || rgba.size() / 4 != pixels ||
      rgba.size() % 4 != 0) {
    throw InternalError("PDF image size does not match its pixels");
  }
  std::string rgb(pixels * 3, '\0');
  std::string alpha(pixels, '\0');
  bool opaque = true;
  for (size_t i = 0; i < pixels; ++i) {
    rgb[3 * i] = static_cast<char>(rgba[4 * i]);
    rgb[3 * i + 1] = static_cast<char>(rgba[4 * i + 1]);
    rgb[3 * i + 2] = static_cast<char>(rgba[4 * i + 2]);
    alpha[i] = static_cast<char>(rgba[4 * i + 3]);
    opaque = opaque && rgba[4 * i + 3] == 255;
  }
  const std::string size_entries =
      " /Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
      std::to_string(height) + " /BitsPerComponent 8";
  std::string entries = size_entries + " /ColorSpace /DeviceRGB";
  // A fully opaque image gets no soft mask; otherwise the alpha bytes become a grey mask image
  // referenced by /SMask.
  if (!opaque) {
    const ObjRef mask = store_.allocate();
    store_.set_stream(mask, size_entries + " /ColorSpace /DeviceGray", alpha, Packing::Fast);
    entries += " /SMask" + reference(mask);
  }
  const ObjRef ref = store_.allocate();
  store_.set_stream(ref, entries, rgb, Packing::Fast);
  xobjects_.push_back(ref);
  // An ImageId indexes image_xobject_, which maps it to the /X name.
  image_xobject_.push_back(xobjects_.size() - 1);
  return image_xobject_.size() - 1;
}

void Document::draw_image(ImageId image, float width, float height) {
  if (image >= image_xobject_.size()) throw InternalError("unknown PDF image");
  // The image carries its own alpha; a fill's constant alpha would multiply it.
  apply_alpha(1.0f, std::nullopt);
  Frame& f = frame();
  std::string& out = f.content;
  // Maps the unit image square onto width by height with y reversed, so the unit square's top edge
  // lands at user y 0.
  out += 'q';
  put_operand(out, width);
  out += " 0 0";
  put_operand(out, -height);
  out += " 0";
  put_operand(out, height);
  out += " cm /X";
  out += std::to_string(image_xobject_[image]);
  out += " Do Q\n";
  if (f.kind == FormFrame) {
    Path rect;
    // Two corner points suffice, since include_in_bounds only looks at points.
    rect.elems.push_back({core::SegKind::MoveTo, {{{0, 0}}}});
    rect.elems.push_back({core::SegKind::LineTo, {{{width, height}}}});
    include_in_bounds(rect, 0);
  }
}

void Document::start_form() { open_frame(FormFrame); }

FormId Document::finish_form() {
  // frames_[0] is the page, so an open form needs at least two frames.
  if (frames_.size() < 2 || frame().kind != FormFrame) throw InternalError("no PDF form open");
  // Pushes made inside the form must be popped before it is finished.
  if (!pushes_.empty() && pushes_.back().frame_depth == frames_.size()) {
    throw InternalError("unbalanced PDF state stack");
  }
  std::unique_ptr<Frame> form = std::move(frames_.back());
  frames_.pop_back();
  double bbox[4] = {form->bounds[0], form->bounds[1], form->bounds[2], form->bounds[3]};
  if (form->unbounded) {
    // A ±1e6 box stands in for an extent that was not tracked.
    bbox[0] = bbox[1] = -1e6;
    bbox[2] = bbox[3] = 1e6;
  } else if (!(bbox[0] <= bbox[2]) || !(bbox[1] <= bbox[3])) {
    // Bounds still at infinity mean nothing was tracked, which gives an empty box at the origin.
    bbox[0] = bbox[1] = bbox[2] = bbox[3] = 0;
  }
  xobjects_.push_back(write_form(*form, "", bbox));
  form_xobject_.push_back(xobjects_.size() - 1);
  return form_xobject_.size() - 1;
}

void Document::draw_form(FormId form) {
  if (form >= form_xobject_.size()) throw InternalError("unknown PDF form");
  Frame& f = frame();
  f.content += "/X";
  f.content += std::to_string(form_xobject_[form]);
  f.content += " Do\n";
  if (f.kind == FormFrame) f.unbounded = true;
}

void Document::start_tagged() {
  // MCID 0 ties the marked content to the single Figure element built by write_structure_tree, and
  // each call must be paired with end_tagged.
  frame().content += "/Figure << /MCID 0 >> BDC\n";
}

void Document::end_tagged() { frame().content += "EMC\n"; }

void Document::set_figure_structure(std::string alt) { figure_alt_ = std::move(alt); }

void Document::set_metadata(Metadata metadata) { metadata_ = std::move(metadata); }

namespace {

std::string xmp_packet(const Metadata& m) {
  std::string x =
      "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
      "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
      "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n"
      "<dc:format>application/pdf</dc:format>\n";
  if (m.title) {
    x += "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" + xml_escape(*m.title) +
         "</rdf:li></rdf:Alt></dc:title>\n";
  }
  // The language and creator are always written; only the title is optional.
  x += "<dc:language><rdf:Bag><rdf:li>" + xml_escape(m.language) + "</rdf:li></rdf:Bag></dc:language>\n";
  x += "<xmp:CreatorTool>" + xml_escape(m.creator) + "</xmp:CreatorTool>\n";
  x += "</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
  return x;
}

}  // namespace

void Document::close_open_frames() {
  // Pops while the innermost push belongs to the innermost frame, and otherwise finishes the
  // innermost form, until only the page remains with no pushes.
  while (!pushes_.empty() || frames_.size() > 1) {
    if (!pushes_.empty() && pushes_.back().frame_depth == frames_.size()) {
      pop();
    } else {
      finish_form();
    }
  }
}

// Each name here matches the one written in content: /F, /G and /X followed by an index.
std::string Document::resource_dictionary() const {
  std::string res = "<<";
  if (!fonts_.empty()) {
    res += " /Font <<";
    for (size_t i = 0; i < fonts_.size(); ++i) {
      res += " /F" + std::to_string(i) + reference(fonts_[i].ref);
    }
    res += " >>";
  }
  if (!ext_gstates_.empty()) {
    res += " /ExtGState <<";
    for (size_t i = 0; i < ext_gstates_.size(); ++i) {
      res += " /G" + std::to_string(i) + " << /Type /ExtGState /ca";
      put_operand(res, ext_gstates_[i].first / 1000.0);
      res += " /CA";
      put_operand(res, ext_gstates_[i].second / 1000.0);
      res += " >>";
    }
    res += " >>";
  }
  if (!xobjects_.empty()) {
    res += " /XObject <<";
    for (size_t i = 0; i < xobjects_.size(); ++i) {
      res += " /X" + std::to_string(i) + reference(xobjects_[i]);
    }
    res += " >>";
  }
  res += " >>";
  return res;
}

std::string Document::page_dictionary(ObjRef pages, ObjRef contents) const {
  std::string page = "<< /Type /Page /Parent" + reference(pages) + " /MediaBox [0 0";
  put_operand(page, page_width_);
  put_operand(page, page_height_);
  page += "] /Resources" + reference(resources_) + " /Contents" + reference(contents);
  page += " /Group << /Type /Group /S /Transparency /CS /DeviceRGB >>";
  // StructParents 0 links the page to entry 0 of the ParentTree in write_structure_tree.
  if (figure_alt_) page += " /StructParents 0 /Tabs /S";
  page += " >>";
  return page;
}

std::string Document::write_structure_tree(const std::string& alt) {
  const ObjRef root = store_.allocate();
  const ObjRef figure = store_.allocate();
  std::string fig = "<< /Type /StructElem /S /Figure /P" + reference(root) + " /Pg" +
                    reference(page_) + " /K 0 /Alt ";
  put_text_string(fig, alt);
  store_.set(figure, fig + " >>");
  store_.set(root, "<< /Type /StructTreeRoot /K [" + reference(figure) +
                       " ] /ParentTree << /Nums [0 [" + reference(figure) +
                       " ]] >> /ParentTreeNextKey 1 >>");
  return " /StructTreeRoot" + reference(root) + " /MarkInfo << /Marked true >>";
}

std::string Document::write_metadata_stream(const Metadata& metadata) {
  std::string entries = " /Lang ";
  put_text_string(entries, metadata.language);
  const ObjRef xmp = store_.allocate();
  store_.set_stream(xmp, " /Type /Metadata /Subtype /XML", xmp_packet(metadata), Packing::Plain);
  entries += " /Metadata" + reference(xmp);
  if (metadata.title) entries += " /ViewerPreferences << /DisplayDocTitle true >>";
  return entries;
}

ObjRef Document::write_info_dictionary(const Metadata& metadata) {
  const ObjRef info = store_.allocate();
  std::string info_dict = "<<";
  if (metadata.title) {
    info_dict += " /Title ";
    put_text_string(info_dict, *metadata.title);
  }
  info_dict += " /Creator ";
  put_text_string(info_dict, metadata.creator);
  info_dict += " >>";
  store_.set(info, std::move(info_dict));
  return info;
}

// Object numbers follow the order of allocation, so the steps below keep that order.
std::string Document::finish() {
  // A document drawn without start_page still gets its single page at the stored size.
  if (!page_started_) start_page(page_width_, page_height_);
  close_open_frames();
  // Fonts are written after every drawing call, once every font.use call for the document has run.
  for (const FontEntry& entry : fonts_) entry.font->write(store_, entry.ref);
  store_.set(resources_, resource_dictionary());

  const ObjRef contents = store_.allocate();
  // After close_open_frames the page frame is the only one left.
  store_.set_stream(contents, "", frames_.front()->content, Packing::Fast);
  const ObjRef pages = store_.allocate();
  const ObjRef catalog = store_.allocate();
  store_.set(page_, page_dictionary(pages, contents));
  store_.set(pages, "<< /Type /Pages /Kids [" + reference(page_) + " ] /Count 1 >>");

  std::string cat = "<< /Type /Catalog /Pages" + reference(pages);
  if (figure_alt_) cat += write_structure_tree(*figure_alt_);
  std::optional<ObjRef> info;
  if (metadata_) {
    cat += write_metadata_stream(*metadata_);
    info = write_info_dictionary(*metadata_);
  }
  cat += " >>";
  store_.set(catalog, std::move(cat));
  // The catalog is the root, and the info dictionary is added only when metadata was set.
  return store_.serialize(catalog, info);
}

}  // namespace veltrano::pdf
