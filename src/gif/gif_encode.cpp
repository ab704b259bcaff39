#include "gif/gif_encode.hpp"

#include "core/error.hpp"

#include <gif_lib.h>

#include <bit>
#include <memory>
#include <string>

namespace veltrano::gif {

namespace {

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
  // giflib masks the pixels in place, so it gets its own copy of the indices.
  std::vector<GifPixelType> pixels(frame.indices.begin(), frame.indices.end());
  if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension) == GIF_ERROR ||
      EGifPutImageDesc(gif, 0, 0, width, height, false, map.get()) == GIF_ERROR ||
      EGifPutLine(gif, pixels.data(), static_cast<int>(pixels.size())) == GIF_ERROR) {
    fail("GIF frame write failed: ", gif->Error);
  }
}

}  // namespace

std::vector<uint8_t> encode_gif(std::span<const IndexedFrame> frames, uint16_t width,
                                uint16_t height, uint16_t delay_cs, bool infinite) {
  std::vector<uint8_t> out;
  int error = 0;
  GifHandle gif(EGifOpen(&out, append_to_vector, &error));
  if (!gif) fail("GIF frame write failed: ", error);
  EGifSetGifVersion(gif.get(), true);

  const std::array<uint8_t, 3> black{0, 0, 0};
  const MapHandle global = color_map(std::span(&black, 1));
  if (EGifPutScreenDesc(gif.get(), width, height, 8, 0, global.get()) == GIF_ERROR) {
    fail("GIF frame write failed: ", gif->Error);
  }
  if (infinite) write_loop_block(gif.get());
  for (const IndexedFrame& frame : frames) write_frame(gif.get(), frame, width, height, delay_cs);

  GifFileType* raw = gif.release();
  if (EGifCloseFile(raw, &error) == GIF_ERROR) fail("GIF frame write failed: ", error);
  return out;
}

}  // namespace veltrano::gif
