// A bitmap brought to another size in this process: the drawing module's bilinear passes
// (platform/drawing.h), halving each side while it is at least twice its target, so every source
// pixel counts (one pass over more than a factor of two would skip pixels and alias text), then
// one pass for the rest.
//
// Contract: pure, any thread, never blocks (the drawing module loads on first use). The result
// is opaque. nullopt when the drawing module is missing or a size is out of its range.
#pragma once

#include <cstddef>
#include <optional>

#include "platform/bitmap.h"

namespace orvel::linux_desktop {

std::optional<Bitmap> fitBitmap(Bitmap image, std::size_t width, std::size_t height);

}  // namespace orvel::linux_desktop
