// Encodes a raw straight-alpha RGBA raster as PNG `repeat` times and prints the seconds each
// encode took, one per line; the last file is written to OUT for size and decoding checks.
//
//   png_encode_bench RAW WIDTH HEIGHT REPEAT OUT

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "png/encode.hpp"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s RAW WIDTH HEIGHT REPEAT OUT\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<uint8_t> rgba((std::istreambuf_iterator<char>(in)), {});
  const auto width = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
  const auto height = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
  const int repeat = std::atoi(argv[4]);
  std::vector<uint8_t> png;
  try {
    for (int i = 0; i < repeat; ++i) {
      const auto start = std::chrono::steady_clock::now();
      png = veltrano::png::encode_png(rgba, width, height, 3937);
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      std::printf("%.6f\n", took.count());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  std::ofstream(argv[5], std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  return 0;
}
