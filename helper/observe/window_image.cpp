#include "observe/window_image.h"

#include "observe/jpeg_encoder.h"
#include "observe/png_encoder.h"

namespace orvel {

std::optional<std::vector<std::uint8_t>> windowImageBytes(const Bitmap& image) {
  if (auto png = encodePng(image, kMaxWindowPngBytes)) return png;
  auto jpeg = threadJpegEncoder().encode(image, kWindowJpegQuality);
  if (!jpeg) return std::nullopt;
  return std::vector<std::uint8_t>(jpeg->begin(), jpeg->end());
}

}  // namespace orvel
