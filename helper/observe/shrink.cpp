#include "observe/shrink.h"

#include <algorithm>
#include <cmath>

namespace orvel {

double shrinkFor(int maxEdge, int maxPixels, double width, double height) {
  // The max with 1 keeps an empty image from dividing by zero; it then keeps factor 1.
  double factor = std::min(1.0, maxEdge / std::max({width, height, 1.0}));
  if (maxPixels > 0) factor = std::min(factor, std::sqrt(maxPixels / std::max(width * height, 1.0)));
  return factor;
}

std::size_t scaledLength(double length, double factor) {
  double rounded = std::round(length * factor);  // std::round takes halves away from zero
  return rounded < 1 ? 1 : static_cast<std::size_t>(rounded);
}

PixelSize requestedSize(int maxEdge, int maxPixels, double width, double height) {
  double factor = shrinkFor(maxEdge, maxPixels, width, height);
  return {scaledLength(width, factor), scaledLength(height, factor)};
}

}  // namespace orvel
