#include "overlay/bar_drawing.h"

#include <algorithm>

#include "overlay/coordinates.h"

namespace orvel {
namespace {

constexpr Rgba kWhite{1, 1, 1, 1};

}  // namespace

void paintStopButton(Canvas& canvas, const std::string& label, Size size, bool pressed) {
  // The pill: 20 points high, centred in the bounds, brighter while the button is held down.
  double y0 = roundHalfAway((size.height - 20) / 2);
  canvas.fill(Shape::roundedRectangle(Rect{0, y0, size.width, 20}, 10), Paint::solid(Rgba{1, 1, 1, pressed ? 0.32 : 0.2}));
  // The content (a 7-point square, a 5-point gap, the label) is centred across the pill.
  Size text = measureText(label, kStopLabelFont);
  text.width = std::min(text.width, kStopLabelMaxWidth);
  double x0 = roundHalfAway((size.width - (text.width + 12)) / 2);
  canvas.fill(Shape::roundedRectangle(Rect{x0, y0 + 10 - 3.5, 7, 7}, 1.5), Paint::solid(kWhite));
  drawText(canvas, label, kStopLabelFont, Point{x0 + 12, roundHalfAway(y0 + 10 - text.height / 2)}, kWhite,
           kStopLabelMaxWidth);
}

Bitmap drawStopButton(const std::string& label, Size size, bool pressed, double scale) {
  auto canvas = newCanvas(size, scale);
  if (!canvas) return Bitmap{};
  paintStopButton(*canvas, label, size, pressed);
  return canvas->bitmap();
}

Bitmap drawBar(const BarLook& look, double scale) {
  auto canvas = newCanvas(Size{look.layout.width, kBarHeight}, scale);
  if (!canvas) return Bitmap{};
  // The capsule: corner radius half its height.
  canvas->fill(Shape::roundedRectangle(Rect{0, 0, look.layout.width, kBarHeight}, kBarHeight / 2),
               Paint::solid(Rgba{0.08, 0.08, 0.08, 0.74}));

  Rect label = barToImage(look.layout.label);
  canvas->save();
  canvas->clip(label);
  drawText(*canvas, look.text, kBarLabelFont, Point{label.x + kLabelInset, label.y}, Rgba{1, 1, 1, 0.9},
           label.width - 2 * kLabelInset);
  canvas->restore();

  Rect button = barToImage(look.layout.button);
  canvas->save();
  canvas->translate(button.x, button.y);
  paintStopButton(*canvas, look.stopLabel, Size{button.width, button.height}, look.pressed);
  canvas->restore();
  return canvas->bitmap();
}

}  // namespace orvel
