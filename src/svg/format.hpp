#pragma once

// The number, color and text formats of SVG documents. Every function appends to `out`.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/scene.hpp"

namespace veltrano::svg {

// Exactly three digits after the point, never an exponent: 1.5 → "1.500", -0.25 → "-0.250".
void append_fixed(std::string& out, double value);


// The shortest text that reads back to the same value, never an exponent, no fractional part
// for whole numbers: 640 → "640", 10.5 → "10.5".
void append_short(std::string& out, double value);
void append_short(std::string& out, float value);

// "#rrggbb" in lower case; alpha is never part of it.
void append_hex_color(std::string& out, core::Color color);

// alpha / 255 in the fixed format.
void append_opacity(std::string& out, uint8_t alpha);

// RFC 4648 standard alphabet with "=" padding, no line breaks.
void append_base64(std::string& out, std::span<const uint8_t> data);

}  // namespace veltrano::svg
