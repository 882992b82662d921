/*
 * Passes PNG encoding on to the drawing module, or returns nothing when that module is not loaded.
 */
#include "observe/png_encoder.h"

#include "platform/drawing.h"

namespace orvel {

std::optional<std::vector<std::uint8_t>> encodePng(const Bitmap& image, std::size_t maxBytes) {
  const Drawing* pictures = drawing();
  if (!pictures) return std::nullopt;
  return pictures->encodePng(image, maxBytes);
}

}  // namespace orvel
