/*
 * Tests turn RGBA frames into palette-indexed frames, check how the quantizer picks a palette and
 * finds the nearest colour, and read encoded GIF bytes back through giflib to check the stream.
 * The pixels helper builds test frames, and busy_frame builds a frame with many colours and
 * optional holes. Reader and read_memory give DGifOpen an in-memory byte vector through UserData.
 * Decoded closes the decoder on every exit from a test, including an early return from a failed
 * ASSERT.
 */
#include <gtest/gtest.h>

#include <gif_lib.h>

#include <cmath>
#include <cstring>

#include "gif/gif_encode.hpp"
#include "gif/gif_frame.hpp"
#include "gif/quantizer.hpp"

using namespace veltrano::gif;

namespace {

// Each array is one pixel in R, G, B, A order, appended in sequence, so two pixels give eight
// bytes.
std::vector<uint8_t> pixels(std::initializer_list<std::array<uint8_t, 4>> list) {
  std::vector<uint8_t> out;
  for (const auto& p : list) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Cursor over a byte vector it does not own; pos counts the bytes already handed to the decoder.
struct Reader {
  const std::vector<uint8_t>* data;
  size_t pos = 0;
};

// Input callback for DGifOpen: copies at most n bytes from pos and returns how many were copied.
// Near the end it copies fewer: with 10 bytes, pos 8 and n 5, take is 2. At the end it returns 0.
int read_memory(GifFileType* gif, GifByteType* buf, int n) {
  auto* r = static_cast<Reader*>(gif->UserData);
  // pos only ever advances by take, so it never passes size and this subtraction cannot wrap.
  const size_t take = std::min<size_t>(static_cast<size_t>(n), r->data->size() - r->pos);
  std::memcpy(buf, r->data->data() + r->pos, take);
  r->pos += take;
  return static_cast<int>(take);
}

// Owns the decoder handle so it is closed when a test ends, even when an ASSERT returns early.
struct Decoded {
  GifFileType* gif;
  ~Decoded() { DGifCloseFile(gif, nullptr); }
};

// Looks through the first image's extension blocks for an application extension with the 11-byte
// identifier below. The encoder writes this block to request looping.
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
      // Holes fall where (x + 2y) is a multiple of 17, for example at (0,0), (17,0) and (15,1).
      const bool hole = with_holes && (x + 2 * y) % 17 == 0;
      // The casts wrap modulo 256, so at x = 96, y = 60 the green value x*y = 5760 becomes 128.
      rgba.insert(rgba.end(), {static_cast<uint8_t>(x * 7 + y * 3), static_cast<uint8_t>(x * y),
                               static_cast<uint8_t>((x ^ y) * 4),
                               static_cast<uint8_t>(hole ? 0 : 255)});
    }
  }
  return rgba;
}

}  // namespace

// Four pixels with one alpha-0 pixel: the frame gains a transparent index and the hidden colour
// {1,2,3} is dropped. The two red pixels share an index, and the opaque colours are kept exactly.
TEST(GifFrame, FewColoursGetAnExactPalette) {
  const auto rgba = pixels({{255, 0, 0, 255}, {0, 0, 255, 255}, {1, 2, 3, 0}, {255, 0, 0, 255}});
  const IndexedFrame frame = index_rgba_frame(rgba);
  ASSERT_TRUE(frame.transparent);
  ASSERT_EQ(frame.indices.size(), 4u);
  EXPECT_EQ(frame.indices[0], frame.indices[3]);
  EXPECT_EQ(frame.indices[2], *frame.transparent);
  EXPECT_EQ(frame.palette[frame.indices[0]], (std::array<uint8_t, 3>{255, 0, 0}));
  EXPECT_EQ(frame.palette[frame.indices[1]], (std::array<uint8_t, 3>{0, 0, 255}));
}

// A 64x64 gradient holds 4096 distinct colours, since each (x, y) gives its own red and green
// pair. The palette must fill all 256 entries and keep the mean absolute channel error under 8.
TEST(GifFrame, ManyColoursAreQuantizedCloseToTheSource) {
  std::vector<uint8_t> rgba;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      rgba.insert(rgba.end(), {static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 4),
                               static_cast<uint8_t>((x + y) * 2), 255});
    }
  }
  const IndexedFrame frame = index_rgba_frame(rgba);
  EXPECT_EQ(frame.palette.size(), 256u);
  EXPECT_FALSE(frame.transparent);
  double error = 0;
  for (size_t p = 0; p < frame.indices.size(); ++p) {
    for (int c = 0; c < 3; ++c) error += std::abs(frame.palette[frame.indices[p]][c] - rgba[4 * p + c]);
  }
  EXPECT_LT(error / (3.0 * frame.indices.size()), 8.0);
}

// The frames are encoded once with looping and once without. The test checks the header signature,
// the 0x3B trailer, the screen size, a 2-entry global colour map, the loop block only when
// looping, a delay of 7 and a disposal of "do not dispose" on each frame.
TEST(GifEncode, StreamStructureReadsBack) {
  const auto rgba = pixels({{10, 20, 30, 255}, {40, 50, 60, 255}});
  const std::vector<IndexedFrame> frames = {index_rgba_frame(rgba), index_rgba_frame(rgba)};
  for (bool infinite : {true, false}) {
    const std::vector<uint8_t> bytes = encode_gif(frames, 2, 1, 7, infinite);
    ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
    EXPECT_EQ(bytes.back(), 0x3B);

    Reader reader{&bytes};
    int error = 0;
    // The reader's address travels as UserData into read_memory; error receives giflib's code when
    // opening fails.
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
      // RasterBits[1] is the index of the second pixel, looked up in the frame's local colour map.
      const GifColorType c = image.ImageDesc.ColorMap->Colors[image.RasterBits[1]];
      EXPECT_EQ(c.Red, 40);
      EXPECT_EQ(c.Blue, 60);
    }
  }
}

// Saturated patches of a few pixels among thousands of blends keep their exact colours, and
// every blend lands near its source.
TEST(Quantizer, SmallSolidPatchesKeepTheirColours) {
  // Five solid colours in 6x6 blocks among blended pixels; the quantizer must keep every solid
  // exactly and keep every pixel near its source.
  const std::array<uint8_t, 3> solids[] = {{214, 39, 40}, {44, 160, 44}, {148, 103, 189},
                                           {255, 255, 255}, {0, 0, 0}};
  std::vector<uint8_t> rgba;
  for (int y = 0; y < 80; ++y) {
    for (int x = 0; x < 120; ++x) {
      // Only patch values 0 to 4 out of 40 are solid, so most blocks are blends. For example, the
      // block x, y in 0..5 has patch 0 and takes the first solid.
      const int patch = (x / 6 + y / 6) % 40;
      std::array<uint8_t, 3> c;
      if (patch < 5) {
        c = solids[patch];
      } else {  // a blend of two solids at a coverage that varies per pixel
        const auto& a = solids[(x + y) % 5];
        const auto& b = solids[(x * 3 + y * 7 + 1) % 5];
        // t runs 0..255 across pixels. With a channel of 255 in a, 0 in b and t = 128, the blend
        // gives 128*255/255 = 128.
        const int t = (x * 13 + y * 29) % 256;
        for (int k = 0; k < 3; ++k) c[k] = static_cast<uint8_t>((a[k] * t + b[k] * (255 - t)) / 255);
      }
      rgba.insert(rgba.end(), {c[0], c[1], c[2], 255});
    }
  }
  // Each solid's nearest palette entry must equal the solid itself, not a neighbour that is merely
  // close.
  const Quantizer quantizer(rgba, 256);
  ASSERT_LE(quantizer.palette().size(), 256u);
  for (const auto& solid : solids) {
    EXPECT_EQ(quantizer.palette()[quantizer.nearest(solid[0], solid[1], solid[2])], solid);
  }
  const IndexedFrame frame = index_rgba_frame(rgba);
  int worst = 0;
  for (size_t p = 0; p < frame.indices.size(); ++p) {
    for (int c = 0; c < 3; ++c) {
      worst = std::max(worst, std::abs(frame.palette[frame.indices[p]][c] - rgba[4 * p + c]));
    }
  }
  // The worst single channel over all 9600 pixels may differ by at most 40.
  EXPECT_LE(worst, 40);
}

// Holes take the reserved last entry; opaque pixels never map to it.
TEST(GifFrame, HolesTakeTheTransparentEntryOnly) {
  // busy_frame(true) has more than 256 colours plus holes. The reserved transparent index must be
  // the last palette entry.
  const std::vector<uint8_t> rgba = busy_frame(true);
  const IndexedFrame frame = index_rgba_frame(rgba);
  ASSERT_EQ(frame.transparent, std::optional<uint8_t>(frame.palette.size() - 1));
  EXPECT_LE(frame.palette.size(), 256u);
  for (size_t p = 0; p < frame.indices.size(); ++p) {
    // A pixel maps to the transparent index exactly when its alpha is 0, in both directions.
    EXPECT_EQ(frame.indices[p] == *frame.transparent, rgba[4 * p + 3] == 0) << p;
  }
}

// Empty input still yields a one-entry palette. With a limit of 1, the palette is exactly the
// repeated opaque colour, so the alpha-0 pixel's colour plays no part in choosing it.
TEST(Quantizer, DegenerateInputs) {
  EXPECT_EQ(Quantizer(std::vector<uint8_t>{}, 256).palette().size(), 1u);
  const auto one = pixels({{7, 8, 9, 255}, {7, 8, 9, 255}, {1, 1, 1, 0}});
  const Quantizer q(one, 1);
  EXPECT_EQ(q.palette(), (std::vector<Rgb>{{7, 8, 9}}));
}

TEST(NearestSearch, AgreesWithBruteForce) {
  uint32_t state = 12345;
  // Fixed seed, so every run draws the same values; the top 8 bits give integers 0 to 255 as
  // floats.
  auto next = [&] { return static_cast<float>((state = state * 1664525u + 1013904223u) >> 24); };
  std::vector<float> r, g, b;
  for (int i = 0; i < 256; ++i) {
    r.push_back(next());
    g.push_back(i % 7 == 0 ? 128.0f : next());  // many equal greens
    b.push_back(next());
  }
  r.push_back(r[3]), g.push_back(g[3]), b.push_back(b[3]);  // a duplicate: the lower index wins
  const NearestSearch search(r, g, b);
  for (int q = 0; q < 20000; ++q) {
    const float qr = next(), qg = next(), qb = next();
    float best = 1e30f;
    uint16_t best_index = 0;
    // The brute-force pass uses a strict less-than, so the lowest index wins ties. The search must
    // match both the index and the exact squared distance.
    for (size_t i = 0; i < r.size(); ++i) {
      const float d = (r[i] - qr) * (r[i] - qr) + (g[i] - qg) * (g[i] - qg) + (b[i] - qb) * (b[i] - qb);
      if (d < best) best = d, best_index = static_cast<uint16_t>(i);
    }
    // 257 points exceed the range of a byte, which is why indices are compared as uint16_t.
    const auto [index, distance] = search.find(qr, qg, qb);
    ASSERT_EQ(index, best_index) << q;
    ASSERT_EQ(distance, best) << q;
  }
}

// 65536 distinct colours are pooled before the palette is chosen; every pixel still lands
// close to its colour.
TEST(Quantizer, ManyDistinctColoursArePooledAndStayClose) {
  // Red is x and green is y, so all 65536 pixels are distinct colours and must be pooled into 256
  // entries.
  std::vector<uint8_t> rgba;
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      rgba.insert(rgba.end(), {static_cast<uint8_t>(x), static_cast<uint8_t>(y),
                               static_cast<uint8_t>((x * 7 + y * 13) & 0xFF), 255});
    }
  }
  const IndexedFrame frame = index_rgba_frame(rgba);
  EXPECT_EQ(frame.palette.size(), 256u);
  double error = 0;
  for (size_t p = 0; p < frame.indices.size(); ++p) {
    for (int c = 0; c < 3; ++c) error += std::abs(frame.palette[frame.indices[p]][c] - rgba[4 * p + c]);
  }
  EXPECT_LT(error / (3.0 * frame.indices.size()), 12.0);  // median cut gives 14.9 here
}
