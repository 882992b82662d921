// Drawing the glow: four blue gradients, 26 points deep, each running from one edge of the screen
// inward to transparent. The strips span the full width or height, so they overlap at the corners.
//
// Contract: main thread in the program, any thread in tests; draws on the calling thread. The
// image is the screen's size in points at `scale` pixels per point; the bitmap is the caller's.
#pragma once

#include "platform/bitmap.h"
#include "platform/value.h"

namespace orvel {

inline constexpr double kGlowDepth = 26;

Bitmap drawGlow(Size screen, double scale);

}  // namespace orvel
