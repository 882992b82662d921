// Bitmaps made in code for the encoding tests, and decoders that read back what was encoded.
#pragma once

#include <png.h>
#include <turbojpeg.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "observe/shrink.h"
#include "platform/bitmap.h"

namespace orvel::test {

// Pixels from a function of (x, y), alpha 255 unless the function sets it.
inline Bitmap makeBitmap(std::size_t width, std::size_t height,
                         const std::function<void(std::size_t x, std::size_t y, std::uint8_t* px)>& paint) {
  Bitmap b{width, height, std::vector<std::uint8_t>(width * height * 4)};
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      std::uint8_t* px = &b.rgba[(y * width + x) * 4];
      px[3] = 255;
      paint(x, y, px);
    }
  }
  return b;
}

inline Bitmap flatBitmap(std::size_t width, std::size_t height, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                         std::uint8_t a = 255) {
  return makeBitmap(width, height, [&](std::size_t, std::size_t, std::uint8_t* px) {
    px[0] = r;
    px[1] = g;
    px[2] = b;
    px[3] = a;
  });
}

// Random colours: JPEG and PNG compress them badly. Deterministic (xorshift) so sizes repeat.
inline Bitmap noiseBitmap(std::size_t width, std::size_t height, std::uint32_t seed = 2463534242u) {
  std::uint32_t state = seed;
  return makeBitmap(width, height, [&](std::size_t, std::size_t, std::uint8_t* px) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    px[0] = static_cast<std::uint8_t>(state);
    px[1] = static_cast<std::uint8_t>(state >> 8);
    px[2] = static_cast<std::uint8_t>(state >> 16);
  });
}

// The size a JPEG's header states, read with TurboJPEG's decoder; nullopt when it is no JPEG.
inline std::optional<PixelSize> jpegSize(std::span<const std::uint8_t> bytes) {
  tjhandle handle = tjInitDecompress();
  int width = 0, height = 0, subsamp = 0, colorspace = 0;
  int failed = tjDecompressHeader3(handle, bytes.data(), static_cast<unsigned long>(bytes.size()), &width, &height,
                                   &subsamp, &colorspace);
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  // The whole stream must decode, not only the header.
  if (!failed) failed = tjDecompress2(handle, bytes.data(), static_cast<unsigned long>(bytes.size()), pixels.data(),
                                      width, 0, height, TJPF_RGBX, 0);
  tjDestroy(handle);
  if (failed) return std::nullopt;
  return PixelSize{static_cast<std::size_t>(width), static_cast<std::size_t>(height)};
}

// A PNG decoded with libpng; nullopt when it is no PNG.
inline std::optional<Bitmap> decodePng(std::span<const std::uint8_t> bytes) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return std::nullopt;
  png.format = PNG_FORMAT_RGBA;
  Bitmap b{png.width, png.height, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(png))};
  if (!png_image_finish_read(&png, nullptr, b.rgba.data(), 0, nullptr)) return std::nullopt;
  return b;
}

}  // namespace orvel::test
