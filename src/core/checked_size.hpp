#pragma once

#include <cstddef>
#include <initializer_list>
#include <limits>
#include <string>

#include "core/error.hpp"

namespace veltrano::core {

// The product of buffer dimensions, refused with AllocError (MemoryError in Python) before
// anything is allocated when it cannot be represented.
inline size_t checked_product(std::initializer_list<size_t> factors, const char* what) {
  size_t total = 1;
  for (size_t f : factors) {
    if (f != 0 && total > std::numeric_limits<size_t>::max() / f) {
      throw AllocError(std::string("cannot allocate ") + what + ": size overflows");
    }
    total *= f;
  }
  return total;
}

}  // namespace veltrano::core
