/*
 * Rasterises filled contour bands. contourf_image checks the grid and the allocation, sizes the
 * upsampled image and lets a BandPainter fill rows in parallel. Each pixel maps back to fractional
 * grid coordinates and is bilinearly interpolated from its four neighbours. BandFinder then picks
 * the band whose lut color is copied in. Image row 0 samples the last data row.
 */
#include "data/contourf_image.hpp"

#include "data/guards.hpp"

#include "core/error.hpp"
#include "parallel/pool.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace veltrano::data {

namespace {

// Holds every image side the arguments can ask for: (2^64 - 1) * (2^64 - 2) + 1.
__extension__ typedef unsigned __int128 Wide;

// std::to_string has no 128-bit overload, so digits are built least significant first and
// prepended. The do-while makes zero give "0".
std::string decimal(Wide v) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  } while (v != 0);
  return digits;
}

// The band of a value: how many interior edges are <= v. Sorted edges allow a binary search;
// any other order is counted as given.
class BandFinder {
 public:
  // Requires at least two edges for subspan. With exactly two, the interior is empty and every
  // value falls in band 0. A NaN edge disables the binary search, since upper_bound needs a strict
  // order.
  explicit BandFinder(std::span<const double> edges)
      : interior_(edges.subspan(1, edges.size() - 2)),
        sorted_(std::is_sorted(interior_.begin(), interior_.end()) &&
                std::none_of(interior_.begin(), interior_.end(),
                             [](double e) { return std::isnan(e); })) {}

  // With edges {0, 1, 2, 3}, the interior is {1, 2}. So v = 1.5 gives band 1, and v = 2 gives band
  // 2 because an edge equal to v counts.
  size_t band(double v) const {
    if (sorted_) {
      return static_cast<size_t>(std::upper_bound(interior_.begin(), interior_.end(), v) -
                                 interior_.begin());
    }
    return static_cast<size_t>(
        std::count_if(interior_.begin(), interior_.end(), [v](double e) { return e <= v; }));
  }

 private:
  std::span<const double> interior_;
  bool sorted_;
};

// Output pixels sample the field bilinearly; the last data row is the top image row.
struct BandPainter {
  std::span<const double> values;
  uint64_t w, h, W, H;
  double scale;
  std::span<const double> edges;
  std::span<const uint8_t> lut;

  double z(uint64_t c, uint64_t r) const { return values[r * w + c]; }

  void paint_row(uint64_t i, uint8_t* row) const {
    const double lo = edges.front(), hi = edges.back();
    // The tolerance keeps values that land on the outer edges after interpolation rounding. For
    // example, lo = 0 and hi = 10 give eps = 1e-8.
    const double eps = std::fabs(hi - lo) * 1e-9;
    const BandFinder finder(edges);
    // For example, s = 2 and h = 3 give H = 5. Row i = 0 then maps to ry = 2, so r0 = 2, r1 is
    // clamped to 2 and fy = 0.
    const double ry = static_cast<double>(H - 1 - i) / scale;
    const double r0f = std::floor(ry);
    const double fy = ry - r0f;
    const auto r0 = static_cast<uint64_t>(r0f);
    const uint64_t r1 = std::min(r0 + 1, h - 1);
    for (uint64_t j = 0; j < W; ++j) {
      const double cx = static_cast<double>(j) / scale;
      const double c0f = std::floor(cx);
      const double fx = cx - c0f;
      const auto c0 = static_cast<uint64_t>(c0f);
      const uint64_t c1 = std::min(c0 + 1, w - 1);
      const double a = z(c0, r0), b = z(c1, r0), c = z(c0, r1), d = z(c1, r1);
      if (!(std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d))) {
        // The pixel stays at the zeros written by assign, which is transparent.
        continue;
      }
      const double top = a + fx * (b - a);
      const double bottom = c + fx * (d - c);
      const double v = top + (bottom - top) * fy;
      if (std::isnan(v) || v < lo - eps || v > hi + eps) continue;
      const size_t k = finder.band(v);
      // The lut needs 4 bytes per band. Three edges give bands 0 and 1, so 8 bytes.
      if (k >= lut.size() / 4) {
        throw InternalError("contourf_image: band_lut has no color for band " +
                            std::to_string(k));
      }
      std::copy_n(lut.data() + 4 * k, 4, row + 4 * j);
    }
  }
};

}  // namespace

BandImage contourf_image(std::span<const double> values, uint64_t w, uint64_t h,
                         std::span<const double> edges, std::span<const uint8_t> band_lut,
                         uint64_t upsample) {
  check_grid("contourf_image", values.size(), w, h);
  BandImage image;
  if (edges.size() < 2 || w <= 1 || h <= 1) return image;

  // An upsample of 0 is treated as 1.
  const uint64_t s = std::max<uint64_t>(upsample, 1);
  // The sides are computed in 128 bits so the sizes quoted in the message cannot wrap. For
  // example, s = 4 and w = 3 give a width of 9.
  const Wide width = Wide{s} * (w - 1) + 1;
  const Wide height = Wide{s} * (h - 1) + 1;
  // The pixels and the bytes object made of them.
  check_alloc("contourf_image", decimal(width) + " x " + decimal(height) + " px",
              static_cast<double>(width) * static_cast<double>(height) * 4 * 2);
  // Once check_alloc passes, W * H * 4 is at most 4e9, so these 64-bit products cannot wrap.
  const uint64_t W = s * (w - 1) + 1;
  const uint64_t H = s * (h - 1) + 1;

  image.width = W;
  image.height = H;
  image.rgba.assign(W * H * 4, 0);
  const BandPainter painter{values, w, h, W, H, static_cast<double>(s), edges, band_lut};
  // Rows are independent; a short LUT fails in the first row that needs the missing color.
  parallel::for_ranges(H, std::max<uint64_t>(1, 65536 / W), [&](size_t first, size_t last) {
    for (uint64_t i = first; i < last; ++i) painter.paint_row(i, image.rgba.data() + i * W * 4);
  });
  return image;
}

}  // namespace veltrano::data
