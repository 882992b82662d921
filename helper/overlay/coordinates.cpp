/*
 * Converts between top-left and bottom-left points through the first screen's height, and picks
 * the screen that holds a top-left point.
 */
#include "overlay/coordinates.h"

#include <cmath>

namespace orvel {

double roundHalfAway(double v) { return std::round(v); }  // std::round rounds halves away from zero

double primaryScreenHeight(const std::vector<Screen>& screens) {
  return screens.empty() ? 0 : screens.front().frame.height;
}

Rect flipRect(Rect r, double primaryHeight) { return Rect{r.x, primaryHeight - (r.y + r.height), r.width, r.height}; }

std::optional<Screen> screenAt(const std::vector<Screen>& screens, Point topLeft) {
  if (screens.empty()) return std::nullopt;
  // Example: with H = 900, top-left (10, 100) becomes bottom-left (10, 800) before the frames are
  // tested; no match falls back to the first screen.
  Point p{topLeft.x, primaryScreenHeight(screens) - topLeft.y};
  for (const auto& s : screens) {
    if (s.frame.contains(p)) return s;
  }
  return screens.front();
}

}  // namespace orvel
