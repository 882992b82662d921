// The overlay's text: measuring and drawing one line in DejaVu Sans (the sans font the install
// step provides, standing in for the system font) at a size and weight.
//
// Contract: main thread in the program, any thread in tests (Pango's cairo font map is per
// thread). Never blocks beyond reading fonts the first time. Coordinates: points, y downwards.
// Metrics are unhinted, so a text measures the same at every pixel scale.
#pragma once

#include <cairo.h>

#include <string>

#include "platform/value.h"

namespace orvel {

enum class FontWeight { Medium, Semibold };

struct Font {
  double points = 12;
  FontWeight weight = FontWeight::Medium;
};

// The width and height of the text's logical extent (line height included).
Size measureText(const std::string& text, Font font);

// Draws the text with its top-left corner at `at` in the current source colour. With a
// `maxWidth` above 0, a text wider than that is cut and ends in an ellipsis.
void drawText(cairo_t* cr, const std::string& text, Font font, Point at, double maxWidth = 0);

}  // namespace orvel
