#pragma once

#include <optional>
#include <span>

namespace veltrano::data {

struct Extent {
  double lo, hi;
};

// The extent of the finite values; nullopt when none is finite.
std::optional<Extent> data_range(std::span<const double> values);

// An extent gathered out of index order (in lanes or pieces) treats zeros of both signs as
// equal; a zero bound takes the sign of the first zero of `values` in index order, as a running
// scan would keep it. `values` must hold a zero when a bound is zero.
Extent with_ordered_zero_signs(Extent extent, std::span<const double> values);

// The extent of the finite values greater than zero (for log-type scales).
std::optional<Extent> positive_range(std::span<const double> values);

struct PairedExtent {
  Extent x, y;
};

// X and y extents over the vertices whose both coordinates are finite, so a vertex that is not
// drawn does not stretch either axis. The longer array's tail is ignored.
std::optional<PairedExtent> paired_range(std::span<const double> xs, std::span<const double> ys);

// The extent of values[i] + offsets[i] and, when two-sided, values[i] - offsets[i], over the
// finite results.
std::optional<Extent> offset_range(std::span<const double> values,
                                   std::span<const double> offsets, bool two_sided);

}  // namespace veltrano::data
