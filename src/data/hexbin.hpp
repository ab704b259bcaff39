#pragma once

#include "data/histogram.hpp"

#include <span>
#include <vector>

namespace veltrano::data {

struct HexCell {
  double x, y, count;
};

// Counts on two interleaved hexagon lattices: lattice 1 of (nx + 1) x (ny + 1) cells at the
// grid points, lattice 2 of nx x ny cells at the half-step points; every cell is returned,
// lattice 1 first, each row by row. A point goes to the nearer center, lattice 1 on a tie.
std::vector<HexCell> hexbin(std::span<const double> xs, std::span<const double> ys,
                            uint64_t gridsize, const Bounds2d& box);

}  // namespace veltrano::data
