// PNG encoding of bitmaps, under a size cap, by the drawing module (platform/drawing.h).
//
// Contract: callable from any thread at once (no shared state), never blocks. Pixels are
// bitmap.h's RGBA, written with alpha (not premultiplied, as PNG stores it). The bytes are the
// caller's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/bitmap.h"

namespace orvel {

// The PNG of `image` when it takes at most `maxBytes` bytes; nullopt when it is larger, when the
// image is empty or its buffer does not match its size, or when encoding fails or the drawing
// module is not loaded.
std::optional<std::vector<std::uint8_t>> encodePng(const Bitmap& image, std::size_t maxBytes);

}  // namespace orvel
