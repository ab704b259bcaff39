/*
 * Converts single 8-bit sRGB colors to and from linear sRGB, CIE XYZ, CIELAB, Oklab, Oklch and
 * CAM16-UCS. decode turns bytes into linear sRGB, and encode turns linear values back into
 * clipped, rounded bytes. Fixed matrices link linear sRGB and XYZ. The CAM16 model is a singleton
 * built on first use; its constructor derives the viewing-condition factors once, and forward and
 * inverse both depend on them. Distances are Euclidean in the Cartesian form of CAM16-UCS.
 */
#include "color/colorspace.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace veltrano::color {

namespace {

using Matrix = std::array<Triple, 3>;

// Linear sRGB to XYZ. The middle row sums to about 1, so white's Y is 1.
constexpr Matrix kLinearToXyz = {{{0.4124564, 0.3575761, 0.1804375},
                                  {0.2126729, 0.7151522, 0.0721750},
                                  {0.0193339, 0.1191920, 0.9503041}}};
// The inverse of kLinearToXyz to the printed precision. Every conversion that ends in sRGB bytes
// passes through it.
constexpr Matrix kXyzToLinear = {{{3.2404542, -1.5371385, -0.4985314},
                                  {-0.9692660, 1.8760108, 0.0415560},
                                  {0.0556434, -0.2040259, 1.0572252}}};
// Each component is a row sum of kLinearToXyz, so this is the XYZ of linear (1, 1, 1). clamped_xyz
// clips to this box, and CIELAB divides by it.
constexpr Triple kWhite = {0.95047, 1.0, 1.08883};

// 180 / π.
constexpr double kDegreesPerRadian = 57.29577951308232;

Triple apply(const Matrix& m, const Triple& v) {
  return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
          m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
          m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

// No clamping is needed here, because each byte decodes into [0, 1].
Triple decode(Rgb rgb) { return {decode_srgb(rgb[0]), decode_srgb(rgb[1]), decode_srgb(rgb[2])}; }

// Out-of-gamut linear values are clipped only by to_byte, after the transfer function; NaN becomes
// 0.
Rgb encode(const Triple& linear) {
  return {to_byte(encode_srgb(linear[0])), to_byte(encode_srgb(linear[1])),
          to_byte(encode_srgb(linear[2]))};
}

// Each XYZ component is clamped to [0, white], so CAM16 never sees a color outside the white's
// box.
Triple clamped_xyz(Rgb rgb) {
  const Triple xyz = apply(kLinearToXyz, decode(rgb));
  return {std::clamp(xyz[0], 0.0, kWhite[0]), std::clamp(xyz[1], 0.0, kWhite[1]),
          std::clamp(xyz[2], 0.0, kWhite[2])};
}

// The linear segment meets the cube root at the threshold: 7.787… · 0.008856… + 0.1379… ≈ 0.2069 ≈
// cbrt(0.008856…).
double lab_f(double t) {
  return t > 0.008856451679035631 ? std::cbrt(t) : 7.787037037037037 * t + 0.13793103448275862;
}

// The threshold 0.2069… is lab_f's value at its own threshold, and 0.1284… is the reciprocal of
// 7.787…. As a result, each branch undoes the matching branch of lab_f.
double lab_f_inverse(double f) {
  return f > 0.20689655172413793 ? f * f * f : (f - 0.13793103448275862) * 0.12841854934601665;
}

// Degrees reduced into [0, 360) as h − 360·floor(h/360).
double reduce_degrees(double h) { return h - 360.0 * std::floor(h / 360.0); }

// Catches ±0 and subnormals, so a hue that is only rounding residue can be set to exactly 0.
bool zero_or_subnormal(double v) { return v == 0.0 || std::fpclassify(v) == FP_SUBNORMAL; }

// CAM16 under the fixed viewing conditions, derived once.
struct Cam16 {
  // Maps XYZ to the model's RGB responses. The constructor computes its inverse.
  static constexpr Matrix kM16 = {{{0.401288, 0.650173, -0.051461},
                                   {-0.250268, 1.204414, 0.045854},
                                   {-0.002079, 0.048952, 0.953127}}};
  // White on the 0–100 scale that forward and inverse use; callers scale XYZ by 100 for this
  // reason.
  static constexpr Triple kWhiteXyz = {95.047, 100.0, 108.883};
  static constexpr double kAdaptingLuminance = 40.0;
  static constexpr double kBackground = 20.0;
  static constexpr double kSurroundF = 1.0, kSurroundC = 0.69, kSurroundNc = 1.0;

  // Zero until the constructor fills them in.
  Matrix m16_inverse{};
  Triple d_rgb{};
  double n = 0, f_l = 0, n_bb = 0, z = 0, a_w = 0, chroma_factor = 0;

  // The order of steps matters. f_l and n_bb must be set before compress and achromatic run on the
  // white, and d_rgb must be set before adapt.
  Cam16() {
    m16_inverse = invert(kM16);
    n = kBackground / kWhiteXyz[1];
    // With L_A = 40, k = 1/201.
    const double k = 1.0 / (5.0 * kAdaptingLuminance + 1.0);
    const double k4 = k * k * k * k;
    f_l = 0.2 * k4 * (5.0 * kAdaptingLuminance) +
          0.1 * (1.0 - k4) * (1.0 - k4) * std::cbrt(5.0 * kAdaptingLuminance);
    n_bb = 0.725 * std::pow(n, -0.2);
    z = 1.48 + std::sqrt(n);
    // The degree of adaptation, clamped to [0, 1].
    const double d = std::clamp(
        kSurroundF * (1.0 - (1.0 / 3.6) * std::exp((-kAdaptingLuminance - 42.0) / 92.0)), 0.0,
        1.0);
    const Triple rgb_w = apply(kM16, kWhiteXyz);
    // Per-channel gains that bring the white's responses to Y_w when d = 1; they are blended
    // toward 1 by 1 − d.
    for (int i = 0; i < 3; ++i) d_rgb[i] = d * kWhiteXyz[1] / rgb_w[i] + 1.0 - d;
    const Triple white = compress(adapt(rgb_w));
    // a_w normalises J, so that white itself gives J = 100 in forward.
    a_w = achromatic(white);
    chroma_factor = std::pow(1.64 - std::pow(0.29, n), 0.73);
  }

  // Cofactor inverse. The cyclic indices (c+1)%3 and (c+2)%3 give each cofactor's sign without a
  // separate factor, and the swap of r and c does the transpose. The only caller passes kM16.
  static Matrix invert(const Matrix& m) {
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    Matrix inv{};
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) {
        const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
        inv[r][c] = (m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / det;
      }
    }
    return inv;
  }

  Triple adapt(const Triple& rgb) const {
    return {d_rgb[0] * rgb[0], d_rgb[1] * rgb[1], d_rgb[2] * rgb[2]};
  }

  // Post-adaptation compression without the +0.1 offset (the offsets cancel in A and e).
  Triple compress(const Triple& rgb) const {
    Triple out{};
    for (int i = 0; i < 3; ++i) {
      // Compresses the magnitude, and copysign restores the sign, so negative responses compress
      // symmetrically.
      const double p = std::pow(f_l * std::abs(rgb[i]) / 100.0, 0.42);
      out[i] = std::copysign(400.0 * p / (p + 27.13), rgb[i]);
    }
    return out;
  }

  Triple decompress(const Triple& ra) const {
    Triple out{};
    for (int i = 0; i < 3; ++i) {
      // Inverts compress on the magnitude. This relies on |ra| staying below 400, which is the
      // bound of compress's output.
      const double a = std::abs(ra[i]);
      out[i] = std::copysign(100.0 / f_l * std::pow(27.13 * a / (400.0 - a), 1.0 / 0.42), ra[i]);
    }
    return out;
  }

  // The achromatic response A without the −0.305 term, matching compress's missing +0.1 offsets.
  double achromatic(const Triple& ra) const { return (2.0 * ra[0] + ra[1] + 0.05 * ra[2]) * n_bb; }

  static double eccentricity(double h_radians) { return 0.25 * (std::cos(h_radians + 2.0) + 3.8); }

  // XYZ (Y of white = 100) to (J, M, h in radians).
  Triple forward(const Triple& xyz) const {
    const Triple ra = compress(adapt(apply(kM16, xyz)));
    // Red–green opponent a and yellow–blue opponent b.
    const double a = ra[0] - 12.0 * ra[1] / 11.0 + ra[2] / 11.0;
    const double b = (ra[0] + ra[1] - 2.0 * ra[2]) / 9.0;
    const double h = std::atan2(b, a);
    const double j = 100.0 * std::pow(achromatic(ra) / a_w, kSurroundC * z);
    // The +0.305 in the denominator restores the three offsets (0.1 + 0.1 + 1.05 · 0.1) that
    // compress leaves out.
    const double t = 50000.0 / 13.0 * kSurroundNc * n_bb * eccentricity(h) * std::hypot(a, b) /
                     (ra[0] + ra[1] + 1.05 * ra[2] + 0.305);
    const double c = std::pow(t, 0.9) * std::sqrt(j / 100.0) * chroma_factor;
    // Returns colourfulness M = C · F_L^0.25 in place of chroma.
    return {j, c * std::pow(f_l, 0.25), h};
  }

  // (J, M, h in radians) back to XYZ (Y of white = 100).
  Triple inverse(double j, double m, double h) const {
    // Black returns early; with J = 0 the chroma step below would divide by zero.
    if (j == 0.0) return {0.0, 0.0, 0.0};
    const double c = m / std::pow(f_l, 0.25);
    // Undoes forward's C = t^0.9 · sqrt(J/100) · chroma_factor.
    const double t = std::pow(c / (std::sqrt(j / 100.0) * chroma_factor), 1.0 / 0.9);
    // The offset-free A recovered from J, plus 0.305 so that the standard solution's constants
    // apply.
    const double p2 = a_w * std::pow(j / 100.0, 1.0 / (kSurroundC * z)) / n_bb + 0.305;
    double a = 0.0, b = 0.0;
    // Zero chroma leaves a = b = 0 and skips the division by t.
    if (t != 0.0) {
      const double p1 = 50000.0 / 13.0 * kSurroundNc * n_bb * eccentricity(h) / t;
      constexpr double p3 = 21.0 / 20.0;
      const double sin_h = std::sin(h), cos_h = std::cos(h);
      // Divides by whichever of sin h and cos h is larger in magnitude, so the denominator is
      // never near zero.
      if (std::abs(sin_h) >= std::abs(cos_h)) {
        const double p4 = p1 / sin_h;
        b = p2 * (2.0 + p3) * (460.0 / 1403.0) /
            (p4 + (2.0 + p3) * (220.0 / 1403.0) * (cos_h / sin_h) - 27.0 / 1403.0 +
             p3 * (6300.0 / 1403.0));
        a = b * cos_h / sin_h;
      } else {
        const double p5 = p1 / cos_h;
        a = p2 * (2.0 + p3) * (460.0 / 1403.0) /
            (p5 + (2.0 + p3) * (220.0 / 1403.0) -
             (27.0 / 1403.0 - p3 * (6300.0 / 1403.0)) * (sin_h / cos_h));
        b = a * sin_h / cos_h;
      }
    }
    // The standard solution carries the +0.1 offsets; ours are offset-free.
    const Triple ra = {(460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0 - 0.1,
                       (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0 - 0.1,
                       (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0 - 0.1};
    // Decompress, undo the adaptation gains, then map back through the inverse of kM16.
    const Triple rc = decompress(ra);
    return apply(m16_inverse, {rc[0] / d_rgb[0], rc[1] / d_rgb[1], rc[2] / d_rgb[2]});
  }
};

// A function-local static, built once on first use; C++ makes its initialisation thread-safe.
const Cam16& cam16() {
  static const Cam16 model;
  return model;
}

}  // namespace

double decode_srgb(uint8_t byte) {
  const double c = byte / 255.0;
  // 0.0773… is 1/12.92.
  if (c <= 0.04045) return c * 0.07739938080495357;
  // The fma forms (c + 0.055) / 1.055 before raising to 2.4.
  return std::pow(std::fma(c, 1.0 / 1.055, 0.055 / 1.055), 2.4);
}

double encode_srgb(double v) {
  // Negative inputs take this branch and stay negative for to_byte to clip.
  if (v <= 0.0031308) return 12.92 * v;
  // 0.4166… is 1/2.4.
  return 1.055 * std::pow(v, 0.4166666666666667) - 0.055;
}

// Example: 0.5 → 127.5 → 128, because std::round rounds halves away from zero.
uint8_t to_byte(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<uint8_t>(std::round(std::clamp(v, 0.0, 1.0) * 255.0));
}

Triple srgb_to_linear(Rgb rgb) {
  Triple out = decode(rgb);
  for (double& c : out) c = std::clamp(c, 0.0, 1.0);
  return out;
}

Rgb linear_to_srgb(const Triple& linear) { return encode(linear); }

Triple srgb_to_xyz(Rgb rgb) { return clamped_xyz(rgb); }

Rgb xyz_to_srgb(const Triple& xyz) { return encode(apply(kXyzToLinear, xyz)); }

Triple srgb_to_lab(Rgb rgb) {
  // Unlike srgb_to_xyz, this does not clamp XYZ; only the final L, a and b are clamped.
  const Triple xyz = apply(kLinearToXyz, decode(rgb));
  const double fx = lab_f(xyz[0] / kWhite[0]);
  const double fy = lab_f(xyz[1] / kWhite[1]);
  const double fz = lab_f(xyz[2] / kWhite[2]);
  return {std::clamp(116.0 * fy - 16.0, 0.0, 100.0), std::clamp(500.0 * (fx - fy), -128.0, 127.0),
          std::clamp(200.0 * (fy - fz), -128.0, 127.0)};
}

Rgb lab_to_srgb(const Triple& lab) {
  // 0.00862… is 1/116; 0.002 and 0.005 are 1/500 and 1/200. These undo the L, a and b formulas of
  // srgb_to_lab.
  const double fy = (lab[0] + 16.0) * 0.008620689655172414;
  const double fx = fy + lab[1] * 0.002;
  const double fz = fy - lab[2] * 0.005;
  // Y skips the multiply because kWhite[1] is 1.
  const Triple xyz = {lab_f_inverse(fx) * kWhite[0], lab_f_inverse(fy),
                      lab_f_inverse(fz) * kWhite[2]};
  return encode(apply(kXyzToLinear, xyz));
}

Triple linear_to_oklab(const Triple& c) {
  // cbrt accepts negative mixes, so out-of-gamut linear input still maps.
  const double l = std::cbrt(0.4122214708 * c[0] + 0.5363325363 * c[1] + 0.0514459929 * c[2]);
  const double m = std::cbrt(0.2119034982 * c[0] + 0.6806995451 * c[1] + 0.1073969566 * c[2]);
  const double s = std::cbrt(0.0883024619 * c[0] + 0.2817188376 * c[1] + 0.6299787005 * c[2]);
  return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
          1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
          0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

Triple oklab_to_linear(const Triple& lab) {
  const double lp = lab[0] + 0.3963377774 * lab[1] + 0.2158037573 * lab[2];
  const double mp = lab[0] - 0.1055613458 * lab[1] - 0.0638541728 * lab[2];
  const double sp = lab[0] - 0.0894841775 * lab[1] - 1.2914855480 * lab[2];
  // The cubes undo the cube roots of linear_to_oklab.
  const double l = lp * lp * lp, m = mp * mp * mp, s = sp * sp * sp;
  return {4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
          -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
          -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s};
}

Triple srgb_to_oklab(Rgb rgb) {
  Triple lab = linear_to_oklab(decode(rgb));
  // Only L is clamped; a and b keep their sign and size.
  lab[0] = std::clamp(lab[0], 0.0, 1.0);
  return lab;
}

Rgb oklab_to_srgb(const Triple& lab) { return encode(oklab_to_linear(lab)); }

Triple srgb_to_oklch(Rgb rgb) {
  const Triple lab = srgb_to_oklab(rgb);
  const double chroma = std::max(std::hypot(lab[1], lab[2]), 0.0);
  // The published matrices leave grays a few 1e-8 of spurious chroma whose angle is noise.
  if (rgb[0] == rgb[1] && rgb[1] == rgb[2]) return {lab[0], chroma, 0.0};
  // atan2 of the opposite point plus π lands in (0, 2π], and the reduction turns 360 into 0.
  // Example: a = 1 and b = 0 give atan2(−0, −1) = −π, so h = 0.
  double h = reduce_degrees((std::atan2(-lab[2], -lab[1]) + std::numbers::pi) * kDegreesPerRadian);
  if (zero_or_subnormal(h)) h = 0.0;
  return {lab[0], chroma, h};
}

Rgb oklch_to_srgb(const Triple& lch) {
  const double chroma = std::max(lch[1], 0.0);
  const double h = lch[2] * (std::numbers::pi / 180.0);
  return oklab_to_srgb({lch[0], chroma * std::cos(h), chroma * std::sin(h)});
}

// XYZ is clamped, then scaled to the model's 0–100 range.
Triple srgb_to_cam16ucs(Rgb rgb) {
  Triple xyz = clamped_xyz(rgb);
  for (double& v : xyz) v *= 100.0;
  const auto [j, m, h_radians] = cam16().forward(xyz);
  // Example: J = 100 gives 170 / 1.7 = 100.
  const double j_ucs = std::clamp(1.7 * j / (1.0 + 0.007 * j), 0.0, 100.0);
  const double m_ucs = std::max(std::log(1.0 + 0.0228 * m) / 0.0228, 0.0);
  double h = reduce_degrees(h_radians * kDegreesPerRadian);
  // A tiny negative hue can reduce to exactly 360, because h + 360 rounds to 360. That case and
  // subnormal residue both become 0.
  if (h >= 360.0 || (h != 0.0 && std::fpclassify(h) == FP_SUBNORMAL)) h = 0.0;
  return {j_ucs, m_ucs, h};
}

Rgb cam16ucs_to_srgb(const Triple& jmh) {
  // Solves J' = 1.7J / (1 + 0.007J) for J.
  const double j = std::max(jmh[0] / (1.7 - 0.007 * jmh[0]), 0.0);
  // Undoes M' = ln(1 + 0.0228M) / 0.0228.
  const double m = std::max((std::exp(0.0228 * jmh[1]) - 1.0) / 0.0228, 0.0);
  // Wraps h into (−180, 180]. Example: 270 gives ceil(0.25) = 1, so h = −90; 180 stays 180.
  const double h = jmh[2] - 360.0 * std::ceil((jmh[2] + 180.0) / 360.0 - 1.0);
  Triple xyz = cam16().inverse(j, m, h * (std::numbers::pi / 180.0));
  // Back to Y of white = 1 before the linear matrix.
  for (double& v : xyz) v /= 100.0;
  return encode(apply(kXyzToLinear, xyz));
}

Triple cam16ucs_cartesian(Rgb rgb) {
  const auto [j, m, h_degrees] = srgb_to_cam16ucs(rgb);
  const double h = h_degrees * (std::numbers::pi / 180.0);
  // Polar to Cartesian, so that straight-line distances apply.
  return {j, m * std::cos(h), m * std::sin(h)};
}

double euclidean_distance(const Triple& p, const Triple& q) {
  const double d0 = p[0] - q[0], d1 = p[1] - q[1], d2 = p[2] - q[2];
  return std::sqrt(d0 * d0 + d1 * d1 + d2 * d2);
}

double cam16ucs_distance(Rgb a, Rgb b) {
  return euclidean_distance(cam16ucs_cartesian(a), cam16ucs_cartesian(b));
}

}  // namespace veltrano::color
