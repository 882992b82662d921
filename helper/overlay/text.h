// The overlay's text: measuring and drawing one line in DejaVu Sans (platform/drawing.h) at a size
// and weight.
//
// Contract: platform/drawing.h's thread rules (any thread; a canvas on one thread at a time).
// Never blocks beyond reading fonts the first time. Coordinates: points, y downwards. Glyph
// positions are unrounded, so a text measures the same at every pixel scale. Without the drawing
// module a text measures 0 × 0 and draws nothing.
#pragma once

#include <string>

#include "platform/drawing.h"
#include "platform/value.h"

namespace orvel {

enum class FontWeight { Medium, Semibold };

struct Font {
  double points = 12;
  FontWeight weight = FontWeight::Medium;
};

// The width and height of the text's logical extent (line height included).
Size measureText(const std::string& text, Font font);

// Draws the text with its top-left corner at `at`. With a `maxWidth` above 0, a text wider than
// that is cut and ends in an ellipsis.
void drawText(Canvas& canvas, const std::string& text, Font font, Point at, Rgba colour, double maxWidth = 0);

}  // namespace orvel
