// An image in memory, as captures produce it and panels show it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvel {

// Pixels in 8-bit RGBA (red first, alpha not premultiplied), rows top to bottom, each row exactly
// width * 4 bytes with no padding, so `rgba` holds width * height * 4 bytes. A backend whose
// capture pads its rows repacks them: the logic indexes pixels as (y * width + x) * 4. Owned by
// whoever holds the value.
struct Bitmap {
  std::size_t width = 0;
  std::size_t height = 0;
  std::vector<std::uint8_t> rgba;
};

}  // namespace orvel
