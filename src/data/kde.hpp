#pragma once

#include <span>
#include <vector>

namespace veltrano::data {

// Gaussian kernel density of `samples` at every grid point. A bandwidth that is not positive
// selects Scott's rule (1 when the samples do not vary). Each sum runs over the samples in
// index order, whatever the number of threads.
std::vector<double> gaussian_kde(std::span<const double> samples, std::span<const double> grid,
                                 double bandwidth);

}  // namespace veltrano::data
