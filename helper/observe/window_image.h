// The bytes the command-line window image writes: PNG when it is small enough, else JPEG.
//
// Contract: windowImageBytes is callable from any thread (JPEG uses the calling thread's encoder,
// jpeg_encoder.h), never blocks; the bytes are the caller's. windowImage runs on the main thread
// of the one-shot tool: it captures (waiting up to 10 s for the capture service, capture.h) and
// writes to standard output.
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

// Captures window `window` no larger than `maxEdge` on its longest side (no pixel limit) and
// writes its windowImageBytes to standard output as they are: no base64, no newline. Answers the
// tool's status: 0 written, 4 no Screen Recording permission, 5 capture, encoding or writing
// failed, 6 a system older than macOS 14.
int windowImage(std::uint32_t window, int maxEdge);

}  // namespace orvel
