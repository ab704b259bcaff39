#include "raster/images.hpp"

#include <cmath>

#include "raster/render.hpp"

namespace veltrano::raster {

namespace {

// Rows of more pixels than this cannot be addressed by the rasterizer.
constexpr uint32_t kMaxWidth = uint32_t{1} << 29;

agg::path_storage rectangle(double w, double h) {
  agg::path_storage path;
  path.move_to(0, 0);
  path.line_to(w, 0);
  path.line_to(w, h);
  path.line_to(0, h);
  path.close_polygon();
  return path;
}

// Nearest source index of a device coordinate mapped back into the image, clamped so that
// the anti-aliased outline pixels sample the edge texels.
uint32_t texel(double v, uint32_t size) {
  if (!(v > 0)) return 0;
  return v >= size ? size - 1 : static_cast<uint32_t>(v);
}

}  // namespace

std::optional<Pixmap> image_pixmap(const core::ImageData& image, uint32_t width,
                                   uint32_t height) {
  const bool native = width == image.width && height == image.height;
  const std::optional<core::ImageData> resampled =
      native ? std::nullopt : image.resampled_to(width, height);
  if (!native && !resampled) return std::nullopt;
  const core::ImageData& source = native ? image : *resampled;
  // The buffer may be shorter than its stated size; such an image is not drawn.
  if (!source.holds_pixels() || source.width >= kMaxWidth) return std::nullopt;
  Pixmap pixmap{source.width, source.height, {source.rgba->begin(), source.rgba->end()}};
  for (size_t i = 0; i < pixmap.data.size(); i += 4) {
    uint8_t* px = &pixmap.data[i];
    const unsigned a = px[3];
    for (int c = 0; c < 3; ++c) px[c] = static_cast<uint8_t>((px[c] * a + 127) / 255);
  }
  return pixmap;
}

void draw_pixmap(const Canvas& canvas, const Pixmap& pixmap, const Transform& transform,
                 const Mask* mask) {
  if (pixmap.width == 0 || pixmap.height == 0) return;
  Transform inverse = transform;
  const double det = inverse.determinant();
  if (!std::isfinite(det) || std::abs(det) < 1e-300) return;
  inverse.invert();
  // Only the pixels under the image's outline are visited, each weighted by the outline's
  // coverage and the clip in force.
  agg::path_storage outline = rectangle(pixmap.width, pixmap.height);
  fill_spans(canvas, outline, core::FillRule::NonZero, transform,
             [&](uint32_t y, uint32_t x0, uint32_t len, const uint8_t* covers) {
    const uint8_t* clip = mask ? mask->at(x0, y) : nullptr;
    uint8_t* row = canvas.at(x0, y);
    for (uint32_t i = 0; i < len; ++i) {
      const unsigned c = clip ? mul255(covers[i], clip[i]) : covers[i];
      if (c == 0) continue;
      const uint32_t x = x0 + i;
      double u = x + 0.5, v = y + 0.5;
      inverse.transform(&u, &v);
      const uint8_t* s = &pixmap.data[(size_t{texel(v, pixmap.height)} * pixmap.width +
                                       texel(u, pixmap.width)) * 4];
      unsigned src[4] = {s[0], s[1], s[2], s[3]};
      if (c != 255) {
        for (unsigned& channel : src) channel = mul255(channel, c);
      }
      if (src[3] == 0) continue;
      uint8_t* d = row + size_t{i} * 4;
      const unsigned keep = 255 - src[3];
      for (int k = 0; k < 4; ++k) d[k] = static_cast<uint8_t>(src[k] + mul255(d[k], keep));
    }
  });
}

void render_image(const Canvas& canvas, const core::ImageNode& node, const Transform& transform,
                  const Mask* mask, const RenderCache* cache) {
  const PixelSize size = image_target_size(node, transform);
  std::optional<Pixmap> built;
  const Pixmap* pixmap = nullptr;
  if (cache) {
    const ImageKey key{node.image.rgba.get(), size.width, size.height};
    if (auto it = cache->images.find(key); it != cache->images.end()) pixmap = it->second.get();
  }
  if (!pixmap) {
    built = image_pixmap(node.image, size.width, size.height);
    if (!built) return;
    pixmap = &*built;
  }
  Transform placed = agg::trans_affine_scaling((node.x1 - node.x0) / pixmap->width,
                                               (node.y1 - node.y0) / pixmap->height);
  placed *= agg::trans_affine_translation(node.x0, node.y0);
  placed *= transform;
  draw_pixmap(canvas, *pixmap, placed, mask);
}

}  // namespace veltrano::raster
