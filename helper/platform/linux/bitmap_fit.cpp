/*
 * Resizes a bitmap with repeated halving passes followed by one exact pass; an image already at
 * the target size is returned untouched.
 */
#include "platform/linux/bitmap_fit.h"

#include <utility>

#include "platform/drawing.h"

namespace orvel::linux_desktop {

std::optional<Bitmap> fitBitmap(Bitmap image, std::size_t width, std::size_t height) {
  if (image.width == width && image.height == height) return image;
  const Drawing* pictures = drawing();
  if (!pictures) return std::nullopt;
  for (;;) {
    // A side halves only while it is at least twice its target: 1000 wide to 300 goes 1000 to 500,
    // stops because 500 is under 600, then the last pass takes 500 to 300.
    std::size_t w = image.width >= 2 * width ? image.width / 2 : image.width;
    std::size_t h = image.height >= 2 * height ? image.height / 2 : image.height;
    if (w == image.width && h == image.height) break;
    auto halved = pictures->scaleBilinear(image, w, h);
    if (!halved) return std::nullopt;
    image = std::move(*halved);
  }
  if (image.width == width && image.height == height) return image;
  return pictures->scaleBilinear(image, width, height);
}

}  // namespace orvel::linux_desktop
