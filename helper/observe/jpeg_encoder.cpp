#include "observe/jpeg_encoder.h"

namespace orvel {

JpegEncoder::JpegEncoder() {
  if (const Drawing* pictures = drawing()) compressor_ = pictures->newJpegCompressor();
}

std::optional<std::span<const std::uint8_t>> JpegEncoder::encode(const Bitmap& image, double quality) {
  if (!compressor_) return std::nullopt;
  return compressor_->compress(image, quality);
}

JpegEncoder& threadJpegEncoder() {
  // One per thread: handles must not be shared between threads, and making one per image costs
  // a set-up and a fresh output buffer each time.
  thread_local JpegEncoder encoder;
  return encoder;
}

}  // namespace orvel
