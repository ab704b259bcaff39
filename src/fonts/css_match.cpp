/*
 * Picks one face of a family by narrowing in CSS order: the pool is filtered to the chosen
 * stretch, then to the chosen slant, and a weight is then picked from what remains. The stretch
 * and weight choosers return a value that some face in the pool has, so those steps never empty a
 * nonempty pool. The final scan walks the caller's original order, so among faces that match on
 * all three the earliest wins.
 */
#include "fonts/css_match.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace veltrano::fonts {

namespace {

template <class Value, class Key>
std::vector<const FaceInfo*> keep_only(const std::vector<const FaceInfo*>& faces, Key key,
                                       Value value) {
  std::vector<const FaceInfo*> kept;
  for (const FaceInfo* face : faces) {
    if (key(*face) == value) kept.push_back(face);
  }
  return kept;
}

// The chosen value among `values` for `desired`: the exact value, else the nearest on the
// preferred side, else the nearest on the other side.
template <class T>
T nearest_on_side(const std::vector<T>& values, T desired, bool prefer_lower) {
  std::optional<T> below, above;
  for (T v : values) {
    if (v == desired) return v;
    if (v < desired && (!below || v > *below)) below = v;
    if (v > desired && (!above || v < *above)) above = v;
  }
  // Reached only when no value equals desired, and values must be nonempty. If the preferred side
  // is empty, the nearest value on the other side is taken: desired 600 with prefer_lower false
  // and values {300, 500} gives 500.
  if (prefer_lower) return below ? *below : *above;
  return above ? *above : *below;
}

float choose_stretch(const std::vector<const FaceInfo*>& faces, float desired) {
  std::vector<float> values;
  for (const FaceInfo* face : faces) values.push_back(face->stretch);
  // Requests of 100 or less look narrower first, and wider requests look wider first: desired 100
  // with stretches {87.5, 112.5} gives 87.5.
  return nearest_on_side(values, desired, desired <= 100.0f);
}

FontSlant choose_slant(const std::vector<const FaceInfo*>& faces, FontSlant desired) {
  using enum FontSlant;
  // Normal tries oblique before italic, and italic and oblique each try the other before normal.
  // If no face has any of the three, the request is returned unchanged.
  std::array<FontSlant, 3> order{Normal, Oblique, Italic};
  if (desired == Italic) order = {Italic, Oblique, Normal};
  if (desired == Oblique) order = {Oblique, Italic, Normal};
  for (FontSlant slant : order) {
    for (const FaceInfo* face : faces) {
      if (face->slant == slant) return slant;
    }
  }
  return desired;
}

uint16_t choose_weight(const std::vector<const FaceInfo*>& faces, uint16_t desired) {
  std::vector<uint16_t> weights;
  for (const FaceInfo* face : faces) weights.push_back(face->weight);
  // Between 400 and 500 the weights up to 500 come first, then lighter, then heavier.
  if (desired >= 400 && desired <= 500) {
    // Takes the lightest weight from desired up to 500: desired 450 with {300, 500, 700} gives
    // 500, and with {300, 700} it falls through to 300.
    std::optional<uint16_t> up_to_500;
    for (uint16_t w : weights) {
      if (w >= desired && w <= 500 && (!up_to_500 || w < *up_to_500)) up_to_500 = w;
    }
    if (up_to_500) return *up_to_500;
    return nearest_on_side(weights, desired, true);
  }
  // Below 400 lighter weights come first; above 500 heavier weights come first.
  return nearest_on_side(weights, desired, desired < 400);
}

}  // namespace

std::optional<size_t> best_css_match(std::span<const FaceInfo* const> faces, StyleRequest request) {
  if (faces.empty()) return std::nullopt;
  std::vector<const FaceInfo*> pool(faces.begin(), faces.end());
  pool = keep_only(pool, [](const FaceInfo& f) { return f.stretch; },
                   choose_stretch(pool, request.stretch));
  pool = keep_only(pool, [](const FaceInfo& f) { return f.slant; },
                   choose_slant(pool, request.slant));
  const uint16_t weight = choose_weight(pool, request.weight);
  // Searching the original span gives an index into faces, and requiring pool membership keeps out
  // faces that lost on stretch or slant.
  for (size_t i = 0; i < faces.size(); ++i) {
    const FaceInfo* face = faces[i];
    if (face->weight == weight && std::find(pool.begin(), pool.end(), face) != pool.end()) {
      return i;
    }
  }
  return std::nullopt;
}

}  // namespace veltrano::fonts
