#include "observe/scale_bitmap.h"

#include <algorithm>

namespace orvel {
namespace {

bool validSide(std::size_t side) { return side > 0 && side <= kMaxScaleSide; }

std::optional<Bitmap> bilinearStep(const Bitmap& source, std::size_t width, std::size_t height) {
  const Drawing* pictures = drawing();
  if (!pictures) return std::nullopt;
  return pictures->scaleBilinear(source, width, height);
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
