#include "overlay/text.h"

namespace orvel {
namespace {

TextLayout layoutOf(const std::string& text, Font font, double maxWidth) {
  TextLayout layout;
  layout.text = text;
  layout.points = font.points;
  layout.bold = font.weight == FontWeight::Semibold;
  // The bar is laid out in points and drawn at any scale.
  layout.unroundedGlyphs = true;
  layout.width = maxWidth > 0 ? maxWidth : -1;
  return layout;
}

}  // namespace

Size measureText(const std::string& text, Font font) { return measureText(layoutOf(text, font, 0)); }

void drawText(Canvas& canvas, const std::string& text, Font font, Point at, Rgba colour, double maxWidth) {
  canvas.drawText(layoutOf(text, font, maxWidth), at, colour);
}

}  // namespace orvel
