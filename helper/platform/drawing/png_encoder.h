// PNG encoding with libpng, under a size cap.
//
// Contract: drawing.h's Drawing::encodePng; any thread at once (no shared state), never blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/bitmap.h"

namespace orvel::pictures {

std::optional<std::vector<std::uint8_t>> encodePngBytes(const Bitmap& image, std::size_t maxBytes);

}  // namespace orvel::pictures
