#include "platform/drawing/png_encoder.h"

#include <png.h>

#include <algorithm>
#include <climits>

namespace orvel::pictures {

std::optional<std::vector<std::uint8_t>> encodePngBytes(const Bitmap& image, std::size_t maxBytes) {
  if (image.width == 0 || image.height == 0 || image.width > INT_MAX / 4 || image.height > PNG_UINT_31_MAX ||
      image.rgba.size() != image.width * image.height * 4) {
    return std::nullopt;
  }
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGBA;
  // The cap is the buffer: libpng fails when the PNG does not fit, so a too-large image costs one
  // encoding and no second pass to learn its size. A cap above the largest PNG the image can make
  // needs no more than that.
  std::vector<std::uint8_t> bytes(std::min<std::size_t>(maxBytes, PNG_IMAGE_PNG_SIZE_MAX(png)));
  png_alloc_size_t size = bytes.size();
  int ok = png_image_write_to_memory(&png, bytes.data(), &size, 0, image.rgba.data(),
                                     static_cast<png_int_32>(image.width * 4), nullptr);
  png_image_free(&png);
  if (!ok || size > maxBytes) return std::nullopt;
  bytes.resize(size);
  return bytes;
}

}  // namespace orvel::pictures
