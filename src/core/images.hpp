#pragma once

// Image nodes from ready pixels; colormapped images are built by the color library.

#include <cstdint>
#include <vector>

#include "core/scene.hpp"

namespace veltrano::core {

// A node placing `image` on the rectangle from origin (x, y) with extent (w, h), normalised to
// x0 ≤ x1, y0 ≤ y1 (a NaN corner falls back to the origin): mirroring lives in the pixels.
ImageNode image_node(ImageData image, double x, double y, double w, double h);

// RGBA8 pixels in the order they are drawn: mirrored as the flips ask. Without flips, or when
// the buffer is shorter than width × height × 4, the bytes are kept exactly as given.
ImageData rgba_image(std::vector<uint8_t> rgba, uint32_t width, uint32_t height, bool flip_x,
                     bool flip_y);

}  // namespace veltrano::core
