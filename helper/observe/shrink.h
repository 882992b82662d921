// The size rules for screenshots: how much an image must shrink to fit the caller's limits, and
// the pixel size to ask the capture service for so it renders at the final size.
//
// Contract: pure arithmetic, callable from any thread, never blocks. Sizes are in pixels.
#pragma once

#include <cstddef>

namespace orvel {

// Look and screen defaults for the limits.
inline constexpr int kDefaultMaxEdge = 1456;
inline constexpr int kDefaultMaxPixels = 1150000;
inline constexpr std::size_t kDefaultMaxJpegBytes = 600000;

struct PixelSize {
  std::size_t width = 1;
  std::size_t height = 1;
  bool operator==(const PixelSize&) const = default;
};

// The factor (at most 1, never enlarging) that brings a width x height image within the longest
// edge `maxEdge` and, when `maxPixels` is above 0, within `maxPixels` pixels in all.
double shrinkFor(int maxEdge, int maxPixels, double width, double height);

// The size to capture a width x height pixel image at: each side times shrinkFor, rounded to the
// nearest integer (halves away from zero) and at least 1.
PixelSize requestedSize(int maxEdge, int maxPixels, double width, double height);

// `length` times `factor`, rounded to the nearest integer (halves away from zero), at least 1.
std::size_t scaledLength(double length, double factor);

}  // namespace orvel
