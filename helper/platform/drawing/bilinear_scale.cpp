#include "platform/drawing/bilinear_scale.h"

#include <pixman.h>

#include <cstdint>
#include <memory>

#include "platform/drawing.h"

namespace orvel::pictures {
namespace {

struct ImageUnref {
  void operator()(pixman_image_t* image) const { pixman_image_unref(image); }
};
using ImagePtr = std::unique_ptr<pixman_image_t, ImageUnref>;

bool validSide(std::size_t side) { return side > 0 && side <= kMaxScaleSide; }

}  // namespace

std::optional<Bitmap> bilinearScale(const Bitmap& source, std::size_t width, std::size_t height) {
  if (!validSide(source.width) || !validSide(source.height) || !validSide(width) || !validSide(height) ||
      source.rgba.size() != source.width * source.height * 4) {
    return std::nullopt;
  }
  Bitmap out;
  out.width = width;
  out.height = height;
  out.rgba.resize(width * height * 4);
  // The source format ignores the stored alpha (x8b8g8r8 is R, G, B, X in memory on little-endian
  // hosts, like bitmap.h's RGBA bytes), so a destination with alpha gets 255. pixman only reads
  // the source's bits; its interface takes them non-const for images it may draw to.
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

}  // namespace orvel::pictures
