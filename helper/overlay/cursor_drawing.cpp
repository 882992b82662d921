#include "overlay/cursor_drawing.h"

#include <algorithm>
#include <cmath>

#include "overlay/cursor_motion.h"
#include "platform/drawing.h"

namespace orvel {
namespace {

// The halo: a grey radial gradient around the arrow, fading out.
Paint haloPaint() {
  return Paint::radial(Point{28, 30}, 0, Point{28, 30}, 18,
                       {{0, Rgba{0.5, 0.5, 0.5, 0.32}}, {0.55, Rgba{0.5, 0.5, 0.5, 0.13}}, {1, Rgba{0.5, 0.5, 0.5, 0}}});
}

// The arrow, pointing up and to the left with its tip at the origin (y down).
Shape arrow() {
  return Shape::polygon({{0, 0}, {0, 16.4}, {3.9, 12.9}, {7.0, 19.2}, {9.6, 18.0}, {6.6, 11.8}, {11.6, 11.8}});
}

}  // namespace

CursorLook cursorLook(double pulse) {
  CursorLook look;
  look.ring = pulse > 0;
  look.ringRadius = 16 * pulse + 4;
  look.ringAlpha = (1 - pulse) * 0.9;
  look.arrowScale = 1 - 0.12 * std::sin(M_PI * pulse);
  return look;
}

Bitmap drawCursor(double pulse, double scale) {
  auto canvas = newCanvas(Size{kCursorPanelSize, kCursorPanelSize}, scale);
  if (!canvas) return Bitmap{};
  CursorLook look = cursorLook(pulse);

  canvas->paint(haloPaint());

  if (look.ring) {
    canvas->stroke(Shape::circle(Point{kCursorTip, kCursorTip}, look.ringRadius),
                   Line{Rgba{0.72, 0.72, 0.72, look.ringAlpha}, 1.6});
  }

  // The arrow's shadow: black at 0.25, offset (0, 1), blurred by 2 points. The toolkit's shadow
  // offsets count upwards on screen even in a flipped view, so the shadow sits 1 point above the
  // arrow. A blur of 2 points spreads about one point (a Gaussian of that deviation) either way.
  canvas->save();
  canvas->translate(kCursorTip, kCursorTip - 1);
  canvas->scale(look.arrowScale, look.arrowScale);
  canvas->shadow(arrow(), Rgba{0, 0, 0, 0.25}, std::max(1, static_cast<int>(std::lround(scale))));
  canvas->restore();

  canvas->save();
  canvas->translate(kCursorTip, kCursorTip);
  canvas->scale(look.arrowScale, look.arrowScale);
  canvas->fill(arrow(), Paint::solid(Rgba{0.08, 0.08, 0.08, 1}));
  canvas->stroke(arrow(), Line{Rgba{1, 1, 1, 0.92}, 1.1, true});
  canvas->restore();
  return canvas->bitmap();
}

}  // namespace orvel
