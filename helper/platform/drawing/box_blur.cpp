#include "platform/drawing/box_blur.h"

#include <cstddef>
#include <vector>

namespace orvel::pictures {
namespace {

// Three passes along rows (step 1) or columns (step stride).
void blurLines(unsigned char* data, int width, int height, int stride, int radius, bool rows) {
  int lines = rows ? height : width, length = rows ? width : height;
  std::vector<int> line(static_cast<std::size_t>(length));
  for (int l = 0; l < lines; ++l) {
    auto px = [&](int i) -> unsigned char& { return rows ? data[l * stride + i] : data[i * stride + l]; };
    for (int pass = 0; pass < 3; ++pass) {
      for (int i = 0; i < length; ++i) line[static_cast<std::size_t>(i)] = px(i);
      int sum = 0;
      for (int i = -radius; i <= radius; ++i) sum += i >= 0 && i < length ? line[static_cast<std::size_t>(i)] : 0;
      for (int i = 0; i < length; ++i) {
        px(i) = static_cast<unsigned char>(sum / (2 * radius + 1));
        int out = i - radius, in = i + radius + 1;
        if (out >= 0) sum -= line[static_cast<std::size_t>(out)];
        if (in < length) sum += line[static_cast<std::size_t>(in)];
      }
    }
  }
}

}  // namespace

void boxBlur(unsigned char* alpha, int width, int height, int stride, int radius) {
  if (radius < 1) return;
  blurLines(alpha, width, height, stride, radius, true);
  blurLines(alpha, width, height, stride, radius, false);
}

}  // namespace orvel::pictures
