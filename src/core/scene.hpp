#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace veltrano::core {

// Immutable buffers shared between nodes, caches and writers; their identity names them.
using SharedBytes = std::shared_ptr<const std::vector<uint8_t>>;
using SharedFloats = std::shared_ptr<const std::vector<float>>;

struct Color {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(const Color&, const Color&) = default;
};

struct Point {
  double x = 0, y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

enum class SegKind : uint8_t { MoveTo = 0, LineTo = 1, QuadTo = 2, CubicTo = 3, Close = 4 };

// One path element; only the first `point_count(kind)` points are meaningful.
struct PathSeg {
  SegKind kind = SegKind::Close;
  std::array<Point, 3> pts{};

  static PathSeg move_to(Point p) { return {SegKind::MoveTo, {p}}; }
  static PathSeg line_to(Point p) { return {SegKind::LineTo, {p}}; }
  static PathSeg quad_to(Point c, Point p) { return {SegKind::QuadTo, {c, p}}; }
  static PathSeg cubic_to(Point c1, Point c2, Point p) { return {SegKind::CubicTo, {c1, c2, p}}; }
  static PathSeg close() { return {SegKind::Close, {}}; }

  friend bool operator==(const PathSeg&, const PathSeg&) = default;
};

constexpr int point_count(SegKind kind) {
  switch (kind) {
    case SegKind::MoveTo:
    case SegKind::LineTo: return 1;
    case SegKind::QuadTo: return 2;
    case SegKind::CubicTo: return 3;
    case SegKind::Close: return 0;
  }
  return 0;
}

using Path = std::vector<PathSeg>;

enum class LineCap : uint8_t { Butt = 0, Round = 1, Square = 2 };
enum class LineJoin : uint8_t { Miter = 0, Round = 1, Bevel = 2 };
enum class FillRule : uint8_t { NonZero = 0, EvenOdd = 1 };

struct Stroke {
  Color color;
  double width = 1.0;
  std::optional<std::vector<float>> dash;  // when present, at least two entries
  LineCap cap = LineCap::Butt;
  LineJoin join = LineJoin::Round;
};

// One font face: the whole font file, shared, plus the face index inside it.
struct FontData {
  SharedBytes bytes;
  uint32_t index = 0;
};

struct PositionedGlyph {
  float x = 0, y = 0, advance = 0;  // points, relative to the text origin
  uint32_t cluster = 0;             // byte offset into the run's text
  uint16_t glyph_id = 0;
};

struct GlyphRun {
  std::vector<PositionedGlyph> glyphs;
  std::string text;
  FontData font;
  float size = 0;
};

struct PathNode {
  Path path;
  std::optional<Stroke> stroke;
  std::optional<Color> fill;
  FillRule fill_rule = FillRule::NonZero;
};

struct TextNode {
  std::vector<GlyphRun> runs;
  double x = 0, y = 0;
  Color color;
};

struct ImageData {
  // A scalar field and the RGBA lookup table that colored it, kept so resampling can
  // average data rather than colors.
  struct Field {
    SharedFloats values;
    SharedBytes lut;
  };
  SharedBytes rgba;
  std::optional<Field> field;
  uint32_t width = 0, height = 0;

  // A copy (sharing the pixels) that carries this normalised field and the 1024-byte lookup
  // table it was colored with, replacing any previous pair.
  ImageData with_field(std::vector<float> values, std::vector<uint8_t> lut) const;

  // Whether the buffer holds exactly the stated non-empty grid, so pixels can be read without
  // overrun.
  bool holds_pixels() const {
    if (!rgba || width == 0 || height == 0) return false;
    const uint64_t pixels = uint64_t{width} * height;
    return pixels <= rgba->size() / 4 && pixels * 4 == rgba->size();
  }

  // Area-averaged to target_width × target_height (resample.cpp); nothing for a zero target
  // size or when neither the field nor the pixels match the stated grid.
  std::optional<ImageData> resampled_to(uint32_t target_width, uint32_t target_height) const;
};

struct ImageNode {
  ImageData image;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct MarkersNode {
  Path marker;  // centred on (0, 0), already sized
  std::vector<Point> positions;
  std::optional<std::vector<Color>> colors;  // parallel to positions when present
  std::optional<Stroke> stroke;
  std::optional<Color> fill;
  FillRule fill_rule = FillRule::NonZero;
};

struct ClipPath {
  Path path;
  FillRule fill_rule = FillRule::NonZero;
};

// Maps local (x, y) to parent (a·x + c·y + e, b·x + d·y + f).
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  Point apply(Point p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
  // this ∘ inner: first inner, then this.
  Affine then_inside(const Affine& inner) const {
    return {a * inner.a + c * inner.b, b * inner.a + d * inner.b,
            a * inner.c + c * inner.d, b * inner.c + d * inner.d,
            a * inner.e + c * inner.f + e, b * inner.e + d * inner.f + f};
  }
  friend bool operator==(const Affine&, const Affine&) = default;
};

struct Node;

struct Group {
  std::vector<Node> children;
  std::optional<ClipPath> clip;
  Affine transform;
  float opacity = 1.0f;
};

enum class NodeKind : uint8_t { Path = 0, Text = 1, Image = 2, Markers = 3, Group = 4 };

// The variant's alternative index is the node kind's code.
struct Node {
  std::variant<PathNode, TextNode, ImageNode, MarkersNode, Group> payload;

  NodeKind kind() const { return static_cast<NodeKind>(payload.index()); }
};

struct Scene {
  std::vector<Node> nodes;
  double width = 0, height = 0;
  std::vector<Group> group_stack;

  // Every builder appends through here: to the innermost open group, else to the root.
  void append(Node node);
};

}  // namespace veltrano::core
