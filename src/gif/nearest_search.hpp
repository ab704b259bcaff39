#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace veltrano::gif {

// Nearest-colour queries (squared RGB distance) over a fixed set of at most 65536 colours,
// kept sorted by green: a search walks outwards from the query's green and stops on each side
// once the green difference alone exceeds the best distance, so on a spread palette it visits
// a few dozen colours instead of all of them. Ties go to the lowest index.
class NearestSearch {
 public:
  NearestSearch(const std::vector<float>& r, const std::vector<float>& g,
                const std::vector<float>& b);

  // Index of the nearest colour (0 when there is none) and its squared distance.
  std::pair<uint16_t, float> find(float r, float g, float b) const;

 private:
  std::vector<float> r_, g_, b_;  // sorted by g_
  std::vector<uint16_t> index_;
};

}  // namespace veltrano::gif
