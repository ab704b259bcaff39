#pragma once

// Scene sequences as animated GIF and animated PNG. Frames are rendered and converted in
// parallel, then assembled in order on the calling thread.

#include "core/scene.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace veltrano::raster {

// `scale` is device pixels per point. Every frame shares the first frame's pixel size.
std::vector<uint8_t> scenes_to_gif(std::span<const core::Scene* const> scenes, double scale,
                                   uint16_t delay_cs, bool infinite);

// Frames are shown for delay_num / delay_den seconds; a non-finite or non-positive dpi is 72.
std::vector<uint8_t> scenes_to_apng(std::span<const core::Scene* const> scenes, double dpi,
                                    uint16_t delay_num, uint16_t delay_den, bool infinite);

}  // namespace veltrano::raster
