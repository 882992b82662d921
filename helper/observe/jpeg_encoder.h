// JPEG encoding of bitmaps, by the drawing module's compressor (platform/drawing.h).
//
// Contract:
// - Threads: an encoder is used by one thread at a time (a library handle is not thread-safe).
//   threadJpegEncoder() gives each thread its own, made on first use and reused for every later
//   encoding on that thread, so the handle and its output buffer are set up once per thread.
// - Memory: the bytes of an encoding stay owned by the encoder and stay valid until the next
//   encode() on the same encoder or its destruction; a caller that keeps them copies them.
// - Never blocks; fails with nullopt (no compressor: the library could not make one or the
//   drawing module is not loaded; size out of range; library error).
// - Pixels: bitmap.h's RGBA; alpha is ignored. Quality 0 to 1 maps to the library's 1 to 100.
//   Chroma is subsampled 4:2:0.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "platform/bitmap.h"
#include "platform/drawing.h"

namespace orvel {

class JpegEncoder {
 public:
  JpegEncoder();
  JpegEncoder(const JpegEncoder&) = delete;
  JpegEncoder& operator=(const JpegEncoder&) = delete;

  std::optional<std::span<const std::uint8_t>> encode(const Bitmap& image, double quality);

 private:
  std::unique_ptr<JpegCompressor> compressor_;  // null when none could be made
};

// The calling thread's encoder.
JpegEncoder& threadJpegEncoder();

}  // namespace orvel
