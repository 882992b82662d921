// Converting between the two coordinate spaces the overlay meets, and finding screens.
//
// Contract: pure arithmetic on values passed in; any thread; never blocks.
// Coordinates: "top-left" points are global screen points (origin at the top-left corner of the
// main display, y downwards), the space of element frames and window bounds. "Bottom-left" points
// are the toolkit's (origin at the bottom-left corner of the first screen, y upwards), the space
// of screens and panels. H, the first screen's height, links them: y(bottom-left) = H − y(top-left).
#pragma once

#include <optional>
#include <vector>

#include "platform/toolkit.h"
#include "platform/value.h"

namespace orvel {

// Rounds halves away from zero (2.5 → 3, −2.5 → −3), as every placement of the overlay does.
double roundHalfAway(double v);

// H: the height of the first screen in the toolkit's list; 0 without screens.
double primaryScreenHeight(const std::vector<Screen>& screens);

// The same rectangle in the other space; the formula is its own inverse.
Rect flipRect(Rect r, double primaryHeight);

// The first screen, in the toolkit's order, whose frame holds the top-left point; else the first
// screen; nullopt without screens.
std::optional<Screen> screenAt(const std::vector<Screen>& screens, Point topLeft);

}  // namespace orvel
