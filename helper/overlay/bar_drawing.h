// Drawing the stop bar: the dark capsule, the label, and the Stop button (a light pill with a
// square and its label, brighter while pressed).
//
// Contract: text.h's thread rule; draws on the calling thread. Sizes are points, drawn at `scale`
// pixels per point; the bitmaps are the caller's, empty when the drawing module is not loaded.
#pragma once

#include <string>

#include "overlay/bar_layout.h"
#include "platform/bitmap.h"
#include "platform/drawing.h"

namespace orvel {

// What the bar shows. Drawing costs what measuring costs: the texts are the shown ones
// (bar_layout.h's shownText), not a request's texts of any length.
struct BarLook {
  std::string text;
  std::string stopLabel;
  BarLayout layout;
  bool pressed = false;  // the Stop button is held down
};

Bitmap drawBar(const BarLook& look, double scale);

// The Stop button alone, `size` points (its bounds), on a transparent background. A label wider
// than 420 points is cut there and ends in an ellipsis.
Bitmap drawStopButton(const std::string& label, Size size, bool pressed, double scale);
// Draws the Stop button on the canvas with its bounds' top-left corner at the origin (y downwards).
void paintStopButton(Canvas& canvas, const std::string& label, Size size, bool pressed);

}  // namespace orvel
