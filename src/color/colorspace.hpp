#pragma once

// Conversions of single colors between 8-bit sRGB and the spaces colormaps are reasoned in.
// Every function is pure; float inputs out of range are clamped or clipped, never rejected.

#include <array>
#include <cstdint>

namespace veltrano::color {

using Rgb = std::array<uint8_t, 3>;
using Triple = std::array<double, 3>;

// The sRGB transfer function and its inverse, and the rounding every byte result uses:
// round(clamp(v, 0, 1) · 255), half away from zero, NaN to 0.
double decode_srgb(uint8_t byte);
double encode_srgb(double linear);
uint8_t to_byte(double v);

Triple srgb_to_linear(Rgb rgb);       // each channel in [0, 1]
Rgb linear_to_srgb(const Triple& linear);
Triple srgb_to_xyz(Rgb rgb);          // D65, Y of white = 1, clamped to the white's box
Rgb xyz_to_srgb(const Triple& xyz);
Triple srgb_to_lab(Rgb rgb);          // CIELAB D65: L in [0, 100], a and b in [-128, 127]
Rgb lab_to_srgb(const Triple& lab);
Triple srgb_to_oklab(Rgb rgb);        // L in [0, 1], a and b unclamped
Rgb oklab_to_srgb(const Triple& lab);  // clipped per channel
Triple srgb_to_oklch(Rgb rgb);        // (L, C, h in degrees); grays have h = 0
Rgb oklch_to_srgb(const Triple& lch);

// Linear sRGB ↔ Oklab without clamping, for interpolation.
Triple linear_to_oklab(const Triple& linear);
Triple oklab_to_linear(const Triple& lab);

// CAM16-UCS in its polar form (J', M', h in degrees) under the fixed viewing conditions:
// D65 white (95.047, 100, 108.883), adapting luminance 40 cd/m², background Y_b = 20,
// average surround (F = 1, c = 0.69, N_c = 1), illuminant not discounted.
Triple srgb_to_cam16ucs(Rgb rgb);
Rgb cam16ucs_to_srgb(const Triple& jmh);
// The same point as (J', a', b') with a' = M' cos h, b' = M' sin h, where distances are taken.
Triple cam16ucs_cartesian(Rgb rgb);
double euclidean_distance(const Triple& p, const Triple& q);
// Euclidean distance in CAM16-UCS between two sRGB colors.
double cam16ucs_distance(Rgb a, Rgb b);

}  // namespace veltrano::color
