// The bytes the command-line window image writes: PNG when it is small enough, else JPEG.
//
// Contract: callable from any thread (JPEG uses the calling thread's encoder, jpeg_encoder.h),
// never blocks; the bytes are the caller's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/bitmap.h"

namespace orvel {

// PNGs up to this size (1.5 MiB, the limit included) are written as they are.
inline constexpr std::size_t kMaxWindowPngBytes = 1572864;
inline constexpr double kWindowJpegQuality = 0.82;

// The PNG of `image` when it takes at most kMaxWindowPngBytes, else its JPEG at quality 0.82;
// nullopt when both fail.
std::optional<std::vector<std::uint8_t>> windowImageBytes(const Bitmap& image);

}  // namespace orvel
