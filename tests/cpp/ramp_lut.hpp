#pragma once

#include <cstdint>
#include <vector>

// A 1024-byte RGBA lookup table whose entry i is (i, 255 - i, 7, 200): every entry is
// recognisable from its first two bytes.
inline std::vector<uint8_t> ramp_lut() {
  std::vector<uint8_t> lut(1024);
  for (size_t i = 0; i < 256; ++i) {
    lut[4 * i] = static_cast<uint8_t>(i);
    lut[4 * i + 1] = static_cast<uint8_t>(255 - i);
    lut[4 * i + 2] = 7;
    lut[4 * i + 3] = 200;
  }
  return lut;
}
