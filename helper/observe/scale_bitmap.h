// Shrinking a bitmap for a screenshot: bilinear, in exact halving steps while the target is at
// most half the current size, then one bilinear step for the rest, so every source pixel counts
// (a single bilinear step over more than a factor of 2 would skip pixels and alias text).
//
// Contract: pure, callable from any thread at once (no shared state), never blocks. The result
// is a new bitmap in bitmap.h's format owned by the caller. Alpha is not kept: colour channels are
// interpolated as stored and every result pixel is opaque (alpha 255), since the result is made
// for JPEG, which has no alpha. The bilinear steps are the drawing module's (platform/drawing.h);
// without it nothing scales.
#pragma once

#include <cstddef>
#include <optional>

#include "platform/bitmap.h"
#include "platform/drawing.h"

namespace orvel {

// `source` drawn at width x height pixels. nullopt when a size is 0 or above kMaxScaleSide (the
// largest side the scaler takes, source or target), when the source's pixel buffer does not match
// its size, or when the scaler cannot be set up or the drawing module is not loaded.
std::optional<Bitmap> scaleBitmap(const Bitmap& source, std::size_t width, std::size_t height);

// `source` at half its width and height (integer division, each at least 1).
std::optional<Bitmap> halveBitmap(const Bitmap& source);

}  // namespace orvel
