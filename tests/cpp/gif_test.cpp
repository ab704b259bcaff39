#include <gtest/gtest.h>

#include <gif_lib.h>

#include <cmath>
#include <cstring>

#include "gif/gif_encode.hpp"
#include "gif/gif_frame.hpp"
#include "gif/neuquant.hpp"

using namespace veltrano::gif;

namespace {

std::vector<uint8_t> pixels(std::initializer_list<std::array<uint8_t, 4>> list) {
  std::vector<uint8_t> out;
  for (const auto& p : list) out.insert(out.end(), p.begin(), p.end());
  return out;
}

struct Reader {
  const std::vector<uint8_t>* data;
  size_t pos = 0;
};

int read_memory(GifFileType* gif, GifByteType* buf, int n) {
  auto* r = static_cast<Reader*>(gif->UserData);
  const size_t take = std::min<size_t>(static_cast<size_t>(n), r->data->size() - r->pos);
  std::memcpy(buf, r->data->data() + r->pos, take);
  r->pos += take;
  return static_cast<int>(take);
}

struct Decoded {
  GifFileType* gif;
  ~Decoded() { DGifCloseFile(gif, nullptr); }
};

bool has_loop_block(const SavedImage& first) {
  for (int i = 0; i < first.ExtensionBlockCount; ++i) {
    const ExtensionBlock& b = first.ExtensionBlocks[i];
    if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
        std::memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0) {
      return true;
    }
  }
  return false;
}

// A busy frame: more than 256 colours, ragged size, and optionally holes of alpha 0.
std::vector<uint8_t> busy_frame(bool with_holes) {
  std::vector<uint8_t> rgba;
  for (int y = 0; y < 61; ++y) {
    for (int x = 0; x < 97; ++x) {
      const bool hole = with_holes && (x + 2 * y) % 17 == 0;
      rgba.insert(rgba.end(), {static_cast<uint8_t>(x * 7 + y * 3), static_cast<uint8_t>(x * y),
                               static_cast<uint8_t>((x ^ y) * 4),
                               static_cast<uint8_t>(hole ? 0 : 255)});
    }
  }
  return rgba;
}

uint64_t fingerprint(const IndexedFrame& frame) {
  uint64_t hash = 14695981039346656037ull;
  auto mix = [&](uint8_t byte) { hash = (hash ^ byte) * 1099511628211ull; };
  for (const auto& entry : frame.palette) for (uint8_t c : entry) mix(c);
  for (uint8_t i : frame.indices) mix(i);
  mix(frame.transparent.value_or(0));
  mix(frame.transparent.has_value());
  return hash;
}

}  // namespace

TEST(GifFrame, FewColoursGetAnExactPalette) {
  const auto rgba = pixels({{255, 0, 0, 255}, {0, 0, 255, 255}, {1, 2, 3, 0}, {255, 0, 0, 255}});
  const IndexedFrame frame = index_rgba_frame(rgba, 10);
  ASSERT_TRUE(frame.transparent);
  ASSERT_EQ(frame.indices.size(), 4u);
  EXPECT_EQ(frame.indices[0], frame.indices[3]);
  EXPECT_EQ(frame.indices[2], *frame.transparent);
  EXPECT_EQ(frame.palette[frame.indices[0]], (std::array<uint8_t, 3>{255, 0, 0}));
  EXPECT_EQ(frame.palette[frame.indices[1]], (std::array<uint8_t, 3>{0, 0, 255}));
}

TEST(GifFrame, ManyColoursAreQuantizedCloseToTheSource) {
  std::vector<uint8_t> rgba;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      rgba.insert(rgba.end(), {static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 4),
                               static_cast<uint8_t>((x + y) * 2), 255});
    }
  }
  const IndexedFrame frame = index_rgba_frame(rgba, 10);
  EXPECT_EQ(frame.palette.size(), 256u);
  EXPECT_FALSE(frame.transparent);
  double error = 0;
  for (size_t p = 0; p < frame.indices.size(); ++p) {
    for (int c = 0; c < 3; ++c) error += std::abs(frame.palette[frame.indices[p]][c] - rgba[4 * p + c]);
  }
  EXPECT_LT(error / (3.0 * frame.indices.size()), 8.0);
}

TEST(GifEncode, StreamStructureReadsBack) {
  const auto rgba = pixels({{10, 20, 30, 255}, {40, 50, 60, 255}});
  const std::vector<IndexedFrame> frames = {index_rgba_frame(rgba, 10), index_rgba_frame(rgba, 10)};
  for (bool infinite : {true, false}) {
    const std::vector<uint8_t> bytes = encode_gif(frames, 2, 1, 7, infinite);
    ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
    EXPECT_EQ(bytes.back(), 0x3B);

    Reader reader{&bytes};
    int error = 0;
    Decoded decoded{DGifOpen(&reader, read_memory, &error)};
    ASSERT_NE(decoded.gif, nullptr);
    ASSERT_EQ(DGifSlurp(decoded.gif), GIF_OK);
    EXPECT_EQ(decoded.gif->SWidth, 2);
    EXPECT_EQ(decoded.gif->SHeight, 1);
    ASSERT_NE(decoded.gif->SColorMap, nullptr);
    EXPECT_EQ(decoded.gif->SColorMap->ColorCount, 2);
    ASSERT_EQ(decoded.gif->ImageCount, 2);
    EXPECT_EQ(has_loop_block(decoded.gif->SavedImages[0]), infinite);
    for (int i = 0; i < 2; ++i) {
      GraphicsControlBlock gcb;
      ASSERT_EQ(DGifSavedExtensionToGCB(decoded.gif, i, &gcb), GIF_OK);
      EXPECT_EQ(gcb.DelayTime, 7);
      EXPECT_EQ(gcb.DisposalMode, DISPOSE_DO_NOT);
      const SavedImage& image = decoded.gif->SavedImages[i];
      ASSERT_NE(image.ImageDesc.ColorMap, nullptr);
      const GifColorType c = image.ImageDesc.ColorMap->Colors[image.RasterBits[1]];
      EXPECT_EQ(c.Red, 40);
      EXPECT_EQ(c.Blue, 60);
    }
  }
}

// The quantizer's arithmetic is integer-exact: rewrites of its loops must leave every palette
// entry and every pixel's index as they are.
TEST(NeuQuantPalette, LearntColoursAreStable) {
  std::vector<uint8_t> pixels;
  for (int i = 0; i < 1200; ++i) {
    pixels.insert(pixels.end(), {static_cast<uint8_t>(i * 37), static_cast<uint8_t>(i * i / 7),
                                 static_cast<uint8_t>(255 - i / 5), static_cast<uint8_t>(i)});
  }
  const NeuQuant quantizer(pixels, 32, 1);
  const std::vector<std::array<uint8_t, 3>> expected = {
      {231, 31, 52},   {143, 63, 126},  {203, 13, 103},  {107, 22, 169},  {171, 38, 233},
      {51, 36, 231},   {30, 51, 161},   {55, 82, 47},    {41, 24, 74},    {120, 27, 71},
      {172, 63, 52},   {87, 154, 47},   {21, 203, 42},   {39, 134, 132},  {18, 150, 212},
      {138, 108, 207}, {129, 140, 118}, {151, 212, 42},  {174, 175, 103}, {220, 220, 61},
      {220, 136, 37},  {195, 107, 87},  {234, 98, 105},  {221, 51, 191},  {212, 146, 222},
      {224, 160, 160}, {226, 232, 181}, {148, 210, 203}, {86, 144, 205},  {54, 222, 207},
      {115, 219, 125}, {43, 219, 112}};
  EXPECT_EQ(quantizer.palette(), expected);
}

// Fingerprints of the palette and every index, taken from the reference implementation; the
// frame with holes learns from its opaque pixels only.
TEST(GifFrame, QuantizedFramesAreStable) {
  const IndexedFrame opaque = index_rgba_frame(busy_frame(false), 10);
  EXPECT_EQ(opaque.palette.size(), 256u);
  EXPECT_EQ(fingerprint(opaque), 0x7a10531799ab1a53u);
  const IndexedFrame holes = index_rgba_frame(busy_frame(true), 10);
  EXPECT_EQ(holes.transparent, std::optional<uint8_t>(255));
  EXPECT_EQ(fingerprint(holes), 0x16f7d2253b689f08u);
}
