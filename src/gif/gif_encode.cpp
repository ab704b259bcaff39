#include "gif/gif_encode.hpp"

#include "core/error.hpp"
#include "parallel/pool.hpp"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <memory>
#include <string>

namespace veltrano::gif {

namespace {

constexpr uint8_t kTrailer = 0x3B;

int append_to_vector(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

struct CloseGif {
  void operator()(GifFileType* gif) const { EGifCloseFile(gif, nullptr); }
};
struct FreeMap {
  void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
using GifHandle = std::unique_ptr<GifFileType, CloseGif>;
using MapHandle = std::unique_ptr<ColorMapObject, FreeMap>;

[[noreturn]] void fail(const char* what, int code) {
  const char* reason = GifErrorString(code);
  throw Error(std::string(what) + (reason ? reason : "unknown encoder error"));
}

// giflib colour tables have a power-of-two size of at least two entries.
MapHandle color_map(std::span<const std::array<uint8_t, 3>> palette) {
  const int size = static_cast<int>(std::bit_ceil(std::max<size_t>(palette.size(), 2)));
  std::vector<GifColorType> colors(static_cast<size_t>(size), GifColorType{0, 0, 0});
  for (size_t i = 0; i < palette.size(); ++i) {
    colors[i] = {palette[i][0], palette[i][1], palette[i][2]};
  }
  MapHandle map(GifMakeMapObject(size, colors.data()));
  if (!map) throw std::bad_alloc();
  return map;
}

void write_loop_block(GifFileType* gif) {
  static const GifByteType application[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  static const GifByteType loop_forever[] = {1, 0, 0};
  if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
      EGifPutExtensionBlock(gif, sizeof application, application) == GIF_ERROR ||
      EGifPutExtensionBlock(gif, sizeof loop_forever, loop_forever) == GIF_ERROR ||
      EGifPutExtensionTrailer(gif) == GIF_ERROR) {
    fail("GIF repeat write failed: ", gif->Error);
  }
}

void write_frame(GifFileType* gif, const IndexedFrame& frame, uint16_t width, uint16_t height,
                 uint16_t delay_cs) {
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = delay_cs;
  control.TransparentColor = frame.transparent ? *frame.transparent : NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  EGifGCBToExtension(&control, extension);

  const MapHandle map = color_map(frame.palette);
  if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension) == GIF_ERROR ||
      EGifPutImageDesc(gif, 0, 0, width, height, false, map.get()) == GIF_ERROR) {
    fail("GIF frame write failed: ", gif->Error);
  }
  // giflib masks the pixels it is given in place, so they go through a small copy, a piece at a
  // time; its compressor carries on across the pieces.
  std::array<GifPixelType, 4096> piece;
  size_t done = 0;
  do {
    const size_t take = std::min(piece.size(), frame.indices.size() - done);
    std::copy_n(frame.indices.begin() + static_cast<std::ptrdiff_t>(done), take, piece.begin());
    if (EGifPutLine(gif, piece.data(), static_cast<int>(take)) == GIF_ERROR) {
      fail("GIF frame write failed: ", gif->Error);
    }
    done += take;
  } while (done < frame.indices.size());
}

// A giflib stream into a byte vector, opened with `start` (which writes what goes before the
// frames, or nothing) and handed to `write`. giflib ends every stream with the one-byte
// trailer, which is cut off so that the pieces can be joined.
template <class Write>
std::vector<uint8_t> stream_piece(Write write) {
  std::vector<uint8_t> out;
  int error = 0;
  GifHandle gif(EGifOpen(&out, append_to_vector, &error));
  if (!gif) fail("GIF frame write failed: ", error);
  write(gif.get());
  GifFileType* raw = gif.release();
  if (EGifCloseFile(raw, &error) == GIF_ERROR) fail("GIF frame write failed: ", error);
  if (out.empty() || out.back() != kTrailer) throw InternalError("GIF stream without its trailer");
  out.pop_back();
  return out;
}

}  // namespace

// The header goes through giflib first; then each frame is compressed on its own, in
// parallel (the LZW state of a GIF image starts afresh), and the pieces are joined in order.
std::vector<uint8_t> encode_gif(std::span<const IndexedFrame> frames, uint16_t width,
                                uint16_t height, uint16_t delay_cs, bool infinite) {
  std::vector<uint8_t> out = stream_piece([&](GifFileType* gif) {
    EGifSetGifVersion(gif, true);
    const std::array<uint8_t, 3> black{0, 0, 0};
    const MapHandle global = color_map(std::span(&black, 1));
    if (EGifPutScreenDesc(gif, width, height, 8, 0, global.get()) == GIF_ERROR) {
      fail("GIF frame write failed: ", gif->Error);
    }
    if (infinite) write_loop_block(gif);
  });
  const auto pieces = parallel::map_collect(frames.size(), [&](size_t i) {
    return stream_piece(
        [&](GifFileType* gif) { write_frame(gif, frames[i], width, height, delay_cs); });
  });
  size_t total = out.size() + 1;
  for (const auto& piece : pieces) total += piece.size();
  out.reserve(total);
  for (const auto& piece : pieces) out.insert(out.end(), piece.begin(), piece.end());
  out.push_back(kTrailer);
  return out;
}

}  // namespace veltrano::gif
