#include "overlay/glow_drawing.h"

#include "overlay/canvas.h"

namespace orvel {
namespace {

// One strip: its rectangle (top-left points) and the line its gradient runs along, from the
// screen's edge inward.
void strip(cairo_t* cr, Rect r, Point from, Point to) {
  cairo_pattern_t* p = cairo_pattern_create_linear(from.x, from.y, to.x, to.y);
  const double red = 46 / 255.0, green = 139 / 255.0, blue = 1;
  cairo_pattern_add_color_stop_rgba(p, 0, red, green, blue, 0.55);
  cairo_pattern_add_color_stop_rgba(p, 0.35, red, green, blue, 0.16);
  cairo_pattern_add_color_stop_rgba(p, 1, red, green, blue, 0);
  cairo_set_source(cr, p);
  cairo_rectangle(cr, r.x, r.y, r.width, r.height);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

}  // namespace

Bitmap drawGlow(Size screen, double scale) {
  Canvas canvas(screen, scale);
  cairo_t* cr = canvas.cr();
  double w = screen.width, h = screen.height, d = kGlowDepth;
  strip(cr, Rect{0, 0, w, d}, Point{0, 0}, Point{0, d});                  // top
  strip(cr, Rect{0, h - d, w, d}, Point{0, h}, Point{0, h - d});          // bottom
  strip(cr, Rect{0, 0, d, h}, Point{0, 0}, Point{d, 0});                  // left
  strip(cr, Rect{w - d, 0, d, h}, Point{w, 0}, Point{w - d, 0});          // right
  return canvas.bitmap();
}

}  // namespace orvel
