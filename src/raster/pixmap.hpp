#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace veltrano::raster {

// Leaves elements made without a value unset: a page raster is filled band by band by the
// thread that draws the band, while its rows are in that thread's cache, instead of all at
// once by one thread beforehand.
template <class T>
struct UninitializedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UninitializedAllocator<U>;
  };
  UninitializedAllocator() = default;
  template <class U>
  UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

using PixelBytes = std::vector<uint8_t, UninitializedAllocator<uint8_t>>;

// A raster of premultiplied RGBA8 pixels, rows top to bottom, width·4 bytes per row.
struct Pixmap {
  uint32_t width = 0, height = 0;
  PixelBytes data;

  size_t stride() const { return size_t{width} * 4; }
};

}  // namespace veltrano::raster
