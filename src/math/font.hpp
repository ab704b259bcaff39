#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "core/scene.hpp"
#include "fonts/harfbuzz.hpp"


namespace veltrano::math {

// The MathConstants the engine reads, in the order of `MathFont::constant`.
enum class MathConstant : uint8_t {
  ScriptPercentScaleDown,
  ScriptScriptPercentScaleDown,
  DisplayOperatorMinHeight,
  AxisHeight,
  SubscriptShiftDown,
  SubscriptTopMax,
  SubscriptBaselineDropMin,
  SuperscriptShiftUp,
  SuperscriptBaselineDropMax,
  SuperscriptBottomMin,
  SubSuperscriptGapMin,
  SuperscriptBottomMaxWithSubscript,
  SpaceAfterScript,
  UpperLimitGapMin,
  UpperLimitBaselineRiseMin,
  LowerLimitGapMin,
  LowerLimitBaselineDropMin,
  FractionNumeratorShiftUp,
  FractionDenominatorShiftDown,
  FractionNumeratorGapMin,
  FractionRuleThickness,
  FractionDenominatorGapMin,
  RadicalVerticalGap,
  RadicalRuleThickness,
  RadicalExtraAscender,
  RadicalKernBeforeDegree,
  RadicalKernAfterDegree,
  RadicalDegreeBottomRaisePercent,
  Count
};

// Kerning corners in the order of the MathKernInfo record.
enum class KernCorner : uint8_t { TopRight = 0, TopLeft = 1, BottomRight = 2, BottomLeft = 3 };

struct GlyphBounds {
  float x_min = 0, y_min = 0, x_max = 0, y_max = 0;  // y up
};

// One parsed font face, with its OpenType MATH data when it has a MATH table. Every
// measurement is returned in points for the size asked.
class MathFont {
 public:
  // Nothing when the bytes hold no usable face.
  static std::optional<MathFont> parse(const core::FontData& data);

  const core::FontData& data() const { return data_; }
  bool has_math() const { return has_math_; }
  float scale(float size) const { return size / static_cast<float>(upem_); }

  // Glyph id 0 counts as missing.
  std::optional<uint16_t> glyph(char32_t c) const;
  float advance(uint16_t glyph, float size) const;
  GlyphBounds bounds(uint16_t glyph, float size) const;
  float italic(uint16_t glyph, float size) const;
  // `height` is measured upwards from the baseline, in points.
  float math_kern(uint16_t glyph, KernCorner corner, float height, float size) const;
  // The first vertical variant at least `target` points tall, else the largest one.
  uint16_t vertical_variant(uint16_t glyph, float size, float target) const;
  // Outline scaled to points, y flipped to point down, then moved by (dx, dy).
  core::Path outline(uint16_t glyph, float size, double dx, double dy) const;

  // A MATH constant in font units (percentages as given); 0 without a MATH table.
  int32_t constant(MathConstant which) const;
  // A MATH constant scaled to points.
  float scaled(MathConstant which, float size) const {
    return static_cast<float>(constant(which)) * scale(size);
  }

 private:
  MathFont() = default;

  core::FontData data_;
  fonts::HbFont font_;  // shared with the process-wide font cache, read-only
  uint32_t upem_ = 1000;
  bool has_math_ = false;
};

}  // namespace veltrano::math
