// One bilinear scaling pass with pixman.
//
// Contract: drawing.h's Drawing::scaleBilinear; pure, any thread at once, never blocks.
#pragma once

#include <cstddef>
#include <optional>

#include "platform/bitmap.h"

namespace orvel::pictures {

std::optional<Bitmap> bilinearScale(const Bitmap& source, std::size_t width, std::size_t height);

}  // namespace orvel::pictures
