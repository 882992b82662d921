#include "overlay/glow_drawing.h"

#include "platform/drawing.h"

namespace orvel {
namespace {

// One strip: its rectangle (top-left points) and the line its gradient runs along, from the
// screen's edge inward.
void strip(Canvas& canvas, Rect r, Point from, Point to) {
  const double red = 46 / 255.0, green = 139 / 255.0, blue = 1;
  canvas.fill(Shape::rectangle(r), Paint::linear(from, to,
                                                 {{0, Rgba{red, green, blue, 0.55}},
                                                  {0.35, Rgba{red, green, blue, 0.16}},
                                                  {1, Rgba{red, green, blue, 0}}}));
}

}  // namespace

Bitmap drawGlow(Size screen, double scale) {
  auto canvas = newCanvas(screen, scale);
  if (!canvas) return Bitmap{};
  double w = screen.width, h = screen.height, d = kGlowDepth;
  strip(*canvas, Rect{0, 0, w, d}, Point{0, 0}, Point{0, d});                  // top
  strip(*canvas, Rect{0, h - d, w, d}, Point{0, h}, Point{0, h - d});          // bottom
  strip(*canvas, Rect{0, 0, d, h}, Point{0, 0}, Point{d, 0});                  // left
  strip(*canvas, Rect{w - d, 0, d, h}, Point{w, 0}, Point{w - d, 0});          // right
  return canvas->bitmap();
}

}  // namespace orvel
