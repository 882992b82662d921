#include "observe/scale_bitmap.h"

#include <pixman.h>

#include <algorithm>
#include <memory>

namespace orvel {
namespace {

struct ImageUnref {
  void operator()(pixman_image_t* image) const { pixman_image_unref(image); }
};
using ImagePtr = std::unique_ptr<pixman_image_t, ImageUnref>;

bool validSide(std::size_t side) { return side > 0 && side <= kMaxScaleSide; }

// One bilinear step. The source format ignores the stored alpha (x8b8g8r8 is R, G, B, X in memory
// on little-endian hosts, like bitmap.h's RGBA bytes), so a destination with alpha gets 255.
std::optional<Bitmap> bilinearStep(const Bitmap& source, std::size_t width, std::size_t height) {
  Bitmap out;
  out.width = width;
  out.height = height;
  out.rgba.resize(width * height * 4);
  // pixman only reads the source's bits; its interface takes them non-const for images it may draw to.
  ImagePtr src(pixman_image_create_bits(
      PIXMAN_x8b8g8r8, static_cast<int>(source.width), static_cast<int>(source.height),
      reinterpret_cast<std::uint32_t*>(const_cast<std::uint8_t*>(source.rgba.data())),
      static_cast<int>(source.width * 4)));
  ImagePtr dst(pixman_image_create_bits(PIXMAN_a8b8g8r8, static_cast<int>(width), static_cast<int>(height),
                                        reinterpret_cast<std::uint32_t*>(out.rgba.data()),
                                        static_cast<int>(width * 4)));
  if (!src || !dst) return std::nullopt;
  pixman_transform_t transform;
  pixman_transform_init_scale(&transform,
                              pixman_double_to_fixed(static_cast<double>(source.width) / static_cast<double>(width)),
                              pixman_double_to_fixed(static_cast<double>(source.height) / static_cast<double>(height)));
  if (!pixman_image_set_transform(src.get(), &transform)) return std::nullopt;
  pixman_image_set_filter(src.get(), PIXMAN_FILTER_BILINEAR, nullptr, 0);
  // Edge pixels repeat outward, so the border is not blended with transparent black.
  pixman_image_set_repeat(src.get(), PIXMAN_REPEAT_PAD);
  pixman_image_composite32(PIXMAN_OP_SRC, src.get(), nullptr, dst.get(), 0, 0, 0, 0, 0, 0,
                           static_cast<int>(width), static_cast<int>(height));
  return out;
}

}  // namespace

std::optional<Bitmap> scaleBitmap(const Bitmap& source, std::size_t width, std::size_t height) {
  if (!validSide(source.width) || !validSide(source.height) || !validSide(width) || !validSide(height) ||
      source.rgba.size() != source.width * source.height * 4) {
    return std::nullopt;
  }
  // Each side halves on its own while it is at least twice its target, so a wide strip shrinking
  // only across still counts every column.
  std::optional<Bitmap> halved;
  const Bitmap* current = &source;
  for (;;) {
    std::size_t w = current->width >= 2 * width ? current->width / 2 : current->width;
    std::size_t h = current->height >= 2 * height ? current->height / 2 : current->height;
    if (w == current->width && h == current->height) break;
    halved = bilinearStep(*current, w, h);
    if (!halved) return std::nullopt;
    current = &*halved;
  }
  // Done when the halvings landed on the target; a source already at the target still takes one
  // pass, so the result is opaque like every other.
  if (halved && current->width == width && current->height == height) return halved;
  return bilinearStep(*current, width, height);
}

std::optional<Bitmap> halveBitmap(const Bitmap& source) {
  return scaleBitmap(source, std::max<std::size_t>(1, source.width / 2),
                     std::max<std::size_t>(1, source.height / 2));
}

}  // namespace orvel
