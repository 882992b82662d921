#include "overlay/bar_drawing.h"

#include <algorithm>

#include "overlay/canvas.h"
#include "overlay/coordinates.h"

namespace orvel {

void paintStopButton(cairo_t* cr, const std::string& label, Size size, bool pressed) {
  // The pill: 20 points high, centred in the bounds, brighter while the button is held down.
  double y0 = roundHalfAway((size.height - 20) / 2);
  roundedRectPath(cr, Rect{0, y0, size.width, 20}, 10);
  cairo_set_source_rgba(cr, 1, 1, 1, pressed ? 0.32 : 0.2);
  cairo_fill(cr);
  // The content (a 7-point square, a 5-point gap, the label) is centred across the pill.
  Size text = measureText(label, kStopLabelFont);
  text.width = std::min(text.width, kStopLabelMaxWidth);
  double x0 = roundHalfAway((size.width - (text.width + 12)) / 2);
  roundedRectPath(cr, Rect{x0, y0 + 10 - 3.5, 7, 7}, 1.5);
  cairo_set_source_rgba(cr, 1, 1, 1, 1);
  cairo_fill(cr);
  drawText(cr, label, kStopLabelFont, Point{x0 + 12, roundHalfAway(y0 + 10 - text.height / 2)}, kStopLabelMaxWidth);
}

Bitmap drawStopButton(const std::string& label, Size size, bool pressed, double scale) {
  Canvas canvas(size, scale);
  paintStopButton(canvas.cr(), label, size, pressed);
  return canvas.bitmap();
}

Bitmap drawBar(const BarLook& look, double scale) {
  Canvas canvas(Size{look.layout.width, kBarHeight}, scale);
  cairo_t* cr = canvas.cr();
  // The capsule: corner radius half its height.
  roundedRectPath(cr, Rect{0, 0, look.layout.width, kBarHeight}, kBarHeight / 2);
  cairo_set_source_rgba(cr, 0.08, 0.08, 0.08, 0.74);
  cairo_fill(cr);

  Rect label = barToImage(look.layout.label);
  cairo_save(cr);
  cairo_rectangle(cr, label.x, label.y, label.width, label.height);
  cairo_clip(cr);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
  drawText(cr, look.text, kBarLabelFont, Point{label.x + kLabelInset, label.y}, label.width - 2 * kLabelInset);
  cairo_restore(cr);

  Rect button = barToImage(look.layout.button);
  cairo_save(cr);
  cairo_translate(cr, button.x, button.y);
  paintStopButton(cr, look.stopLabel, Size{button.width, button.height}, look.pressed);
  cairo_restore(cr);
  return canvas.bitmap();
}

}  // namespace orvel
