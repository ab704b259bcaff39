/*
 * Each RenderCache draws one random 64-bit seed when it is built and gives it to all three maps.
 * Their hashes mix that seed with a key's address, and for images also its width and height.
 */
#include "raster/render_cache.hpp"

#include <random>

namespace veltrano::raster {

namespace {

uint64_t mix(uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

uint64_t random_seed() {
  std::random_device device;
  // Two draws fill the high and low halves of the seed.
  return (uint64_t{device()} << 32) | device();
}

}  // namespace

size_t SeededHash::operator()(const ImageKey& k) const {
  const auto address = reinterpret_cast<uintptr_t>(k.pixels);
  return mix(mix(seed ^ address) ^ ((uint64_t{k.width} << 32) | k.height));
}

size_t SeededHash::operator()(const void* p) const {
  return mix(seed ^ reinterpret_cast<uintptr_t>(p));
}

RenderCache::RenderCache() {
  const SeededHash hash{random_seed()};
  images = decltype(images)(0, hash);
  stamps = decltype(stamps)(0, hash);
  dense_lines = decltype(dense_lines)(0, hash);
}

}  // namespace veltrano::raster
