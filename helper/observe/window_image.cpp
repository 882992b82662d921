/*
 * Turns a window capture into the bytes the command-line tool writes. windowImage checks
 * permission and system version, captures, encodes through windowImageBytes (PNG, else JPEG) and
 * writes the bytes unframed to standard output, mapping each failure to a status code.
 */
#include "observe/window_image.h"

#include <cstdio>

#include "observe/capture.h"
#include "observe/jpeg_encoder.h"
#include "observe/png_encoder.h"
#include "platform/system_facts.h"
#include "platform/toolkit.h"

namespace orvel {

std::optional<std::vector<std::uint8_t>> windowImageBytes(const Bitmap& image) {
  // encodePng is given the size limit, so a PNG over 1.5 MiB gives nothing here and the image
  // falls through to JPEG.
  if (auto png = encodePng(image, kMaxWindowPngBytes)) return png;
  auto jpeg = threadJpegEncoder().encode(image, kWindowJpegQuality);
  if (!jpeg) return std::nullopt;
  return std::vector<std::uint8_t>(jpeg->begin(), jpeg->end());
}

int windowImage(std::uint32_t window, int maxEdge) {
  SystemFacts& facts = systemFacts();
  if (!facts.cgPreflightScreenCaptureAccess()) return 4;
  if (facts.osVersion().major < 14) return 6;
  toolkit().appCreateShared();
  std::optional<Bitmap> image = captureWindow(window, maxEdge, 0);
  if (!image) return 5;
  auto bytes = windowImageBytes(*image);
  if (!bytes) return 5;
  // A reader that went away gets no half image reported as success.
  if (std::fwrite(bytes->data(), 1, bytes->size(), stdout) != bytes->size() || std::fflush(stdout) != 0) return 5;
  return 0;
}

}  // namespace orvel
