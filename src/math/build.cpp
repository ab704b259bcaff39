/*
 * Turns text with `$`-delimited math into one layout. Without a `$`, or when the main math font
 * fails to parse, the whole text is shaped as plain text. Otherwise `split_segments` yields
 * alternating segments: math segments are parsed under a fresh `Engine`, text segments are shaped,
 * and `hbox` joins the results. `unknown_commands` repeats the same math parsing only to collect
 * unknown command names. `layout_nodes` converts a layout's draws into scene nodes offset by (x,
 * y).
 */
#include "math/math.hpp"

#include "math/boxes.hpp"
#include "math/parser.hpp"
#include "math/segments.hpp"
#include "math/text_boxes.hpp"

namespace veltrano::math {

namespace {

struct MathFonts {
  MathFont math;
  std::optional<MathFont> extra;
  // Gives null when no extra font was supplied or it failed to parse, which is the form `Engine`
  // takes.
  const MathFont* extra_ptr() const { return extra ? &*extra : nullptr; }
};

std::optional<MathFonts> parse_math_fonts(const MathFontSet& set) {
  auto math = MathFont::parse(set.math);
  if (!math) return std::nullopt;
  std::optional<MathFont> extra;
  // A failed extra font is tolerated; only the main math font is required.
  if (set.extra_math) extra = MathFont::parse(*set.extra_math);
  return MathFonts{std::move(*math), std::move(extra)};
}

Layout math_segment(const MathFonts& fonts, const MathFontSet& set, std::string_view text,
                    float size, std::vector<std::string>* unknown) {
  // Each segment gets its own engine, so parse state and unknown names never carry between
  // segments.
  Engine engine(fonts.math, fonts.extra_ptr(), set, text);
  const ParseState state{Alphabet::Default, 0, size, false};
  Layout layout = parse_box(engine, 0, engine.text.size(), state);
  // Unknown names are appended in segment order, and duplicates are kept.
  if (unknown != nullptr) {
    unknown->insert(unknown->end(), std::make_move_iterator(engine.unknown.begin()),
                    std::make_move_iterator(engine.unknown.end()));
  }
  return layout;
}

}  // namespace

Layout build_layout(const MathFontSet& set, std::string_view text, float size) {
  // Text without `$` skips font parsing entirely.
  const auto fonts = text.find('$') == std::string_view::npos ? std::nullopt
                                                               : parse_math_fonts(set);
  if (!fonts) return shaped_text_layout(set, text, size);
  std::vector<Layout> boxes;
  for (const Segment& segment : split_segments(text)) {
    // Empty segments, such as those from an empty `$$`, add no box.
    if (segment.text.empty()) continue;
    boxes.push_back(segment.is_math ? math_segment(*fonts, set, segment.text, size, nullptr)
                                    : shaped_text_layout(set, segment.text, size));
  }
  return hbox(std::move(boxes));
}

std::vector<std::string> unknown_commands(const MathFontSet& set, std::string_view text,
                                          float size) {
  std::vector<std::string> names;
  const auto fonts = text.find('$') == std::string_view::npos ? std::nullopt
                                                               : parse_math_fonts(set);
  if (!fonts) return names;
  for (const Segment& segment : split_segments(text)) {
    if (segment.is_math && !segment.text.empty()) {
      // The layout is discarded; the call is made for the names it collects.
      math_segment(*fonts, set, segment.text, size, &names);
    }
  }
  return names;
}

std::vector<core::Node> layout_nodes(const Layout& layout, double x, double y, core::Color color) {
  std::vector<core::Node> nodes;
  nodes.reserve(layout.draws.size());
  for (const Draw& d : layout.draws) {
    // A draw's own color overrides the default color.
    const core::Color c = d.color.value_or(color);
    if (d.kind == Draw::Kind::Glyphs) {
      core::TextNode text;
      text.runs.push_back(d.run);
      text.x = x + d.origin.x;
      text.y = y + d.origin.y;
      text.color = c;
      nodes.push_back(core::Node{std::move(text)});
      continue;
    }
    core::PathNode path;
    path.path = d.path;
    // Glyph runs are offset through their origin, while paths are translated in place on the copy.
    translate_path(path.path, x, y);
    if (d.kind == Draw::Kind::Fill) {
      path.fill = c;
      // Fills use the nonzero rule; strokes use the draw's width with round caps and joins.
      path.fill_rule = core::FillRule::NonZero;
    } else {
      path.stroke = core::Stroke{c, d.stroke_width, std::nullopt, core::LineCap::Round,
                                 core::LineJoin::Round};
    }
    nodes.push_back(core::Node{std::move(path)});
  }
  return nodes;
}

}  // namespace veltrano::math
