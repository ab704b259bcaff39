#pragma once

#include "gif/gif_frame.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace veltrano::gif {

// Writes a GIF89a stream: logical screen width × height with the minimal two-entry global
// table, the NETSCAPE2.0 loop block only when `infinite`, then every frame at (0, 0) with its
// delay, disposal "do not dispose", its transparent entry and a local colour table.
// Throws veltrano::Error "GIF repeat write failed: ..." or "GIF frame write failed: ...".
std::vector<uint8_t> encode_gif(std::span<const IndexedFrame> frames, uint16_t width,
                                uint16_t height, uint16_t delay_cs, bool infinite);

}  // namespace veltrano::gif
