#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "data/ranges.hpp"

namespace veltrano::data {

// Memory for one large copy (see snapshot.cpp), handed back for reuse when released.
class Block;
struct BlockRelease {
  void operator()(Block* block) const;
};

// An owned copy of a float64 array, taken so that work can run while the array's owner may
// change it. Large arrays are copied in parallel chunks into a reused block; the copying
// threads can gather the finite extent (as data_range gives it) in the same pass.
class Snapshot {
 public:
  static Snapshot copy(std::span<const double> source, bool scan_extent);
  explicit Snapshot(std::vector<double> values) : owned_(std::move(values)), values_(owned_) {}

  std::span<const double> values() const { return values_; }

  // The finite extent, from the copy when it was scanned, else by a scan now.
  std::optional<Extent> finite_extent() const {
    return scanned_ ? extent_ : data_range(values_);
  }

 private:
  Snapshot() = default;

  std::unique_ptr<Block, BlockRelease> block_;
  std::vector<double> owned_;
  std::span<const double> values_;
  bool scanned_ = false;
  std::optional<Extent> extent_;
};

}  // namespace veltrano::data
