// Pictures the simulated desktop writes ("screenshot", "user-view"), read back for tests.
// Test thread only.
#pragma once

#include <png.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace orvel::test {

// A pixel; `a` is its opacity.
struct Rgba {
  int r = 0, g = 0, b = 0, a = 0;
};

// A PNG file decoded to RGBA, row by row from the top-left corner.
class Picture {
 public:
  static std::optional<Picture> read(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
    image.format = PNG_FORMAT_RGBA;
    Picture p;
    p.width = image.width;
    p.height = image.height;
    p.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, p.pixels.data(), 0, nullptr)) return std::nullopt;
    return p;
  }
  Rgba at(int x, int y) const {
    if (x < 0 || y < 0 || x >= static_cast<int>(width) || y >= static_cast<int>(height)) return Rgba{};
    const png_byte* q = &pixels[(static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 4];
    return Rgba{q[0], q[1], q[2], q[3]};
  }
  unsigned width = 0, height = 0;
  std::vector<png_byte> pixels;
};

inline bool same(Rgba a, Rgba b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
inline std::string text(Rgba p) {
  return "rgb(" + std::to_string(p.r) + ", " + std::to_string(p.g) + ", " + std::to_string(p.b) + ")";
}

}  // namespace orvel::test
