#pragma once

#include <stdexcept>
#include <string>

namespace veltrano {

// A failure the caller can act on (bad input, a size limit): reaches Python as ValueError.
struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// An allocation refused before it was attempted: reaches Python as MemoryError.
struct AllocError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A broken invariant of our own: reaches Python as an exception outside the Exception tree.
struct InternalError : std::logic_error {
  using std::logic_error::logic_error;
};

}  // namespace veltrano
