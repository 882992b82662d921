#include "overlay/cursor_drawing.h"

#include <cmath>

#include "overlay/canvas.h"
#include "overlay/cursor_motion.h"

namespace orvel {
namespace {

// The halo's gradient is the same on every draw: made once, kept for the life of the process
// (cairo patterns are reference counted and never changed after this).
cairo_pattern_t* haloPattern() {
  static cairo_pattern_t* const halo = [] {
    cairo_pattern_t* p = cairo_pattern_create_radial(28, 30, 0, 28, 30, 18);
    cairo_pattern_add_color_stop_rgba(p, 0, 0.5, 0.5, 0.5, 0.32);
    cairo_pattern_add_color_stop_rgba(p, 0.55, 0.5, 0.5, 0.5, 0.13);
    cairo_pattern_add_color_stop_rgba(p, 1, 0.5, 0.5, 0.5, 0);
    return p;
  }();
  return halo;
}

// The arrow, pointing up and to the left with its tip at the origin (y down).
void arrowPath(cairo_t* cr) {
  static constexpr double kPoints[][2] = {{0, 0},     {0, 16.4},  {3.9, 12.9}, {7.0, 19.2},
                                          {9.6, 18.0}, {6.6, 11.8}, {11.6, 11.8}};
  cairo_new_path(cr);
  cairo_move_to(cr, kPoints[0][0], kPoints[0][1]);
  for (const auto& p : kPoints) cairo_line_to(cr, p[0], p[1]);
  cairo_close_path(cr);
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
  Canvas canvas(Size{kCursorPanelSize, kCursorPanelSize}, scale);
  cairo_t* cr = canvas.cr();
  CursorLook look = cursorLook(pulse);

  cairo_set_source(cr, haloPattern());
  cairo_paint(cr);

  if (look.ring) {
    cairo_new_path(cr);
    cairo_arc(cr, kCursorTip, kCursorTip, look.ringRadius, 0, 2 * M_PI);
    cairo_set_line_width(cr, 1.6);
    cairo_set_source_rgba(cr, 0.72, 0.72, 0.72, look.ringAlpha);
    cairo_stroke(cr);
  }

  cairo_save(cr);
  cairo_translate(cr, kCursorTip, kCursorTip);
  cairo_scale(cr, look.arrowScale, look.arrowScale);
  // The shadow: the arrow in black at 0.25, offset (0, 1), blurred by about 2 points (drawn as a
  // few widening strokes, since cairo has no blur of its own). The toolkit's shadow offsets count
  // upwards on screen even in a flipped view, so the shadow sits 1 point above the arrow.
  cairo_save(cr);
  cairo_translate(cr, 0, -1);
  arrowPath(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  for (double width : {4.0, 2.5, 1.0}) {
    cairo_set_line_width(cr, width);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.25 / 3);
    cairo_stroke_preserve(cr);
  }
  cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
  cairo_fill(cr);
  cairo_restore(cr);

  arrowPath(cr);
  cairo_set_source_rgba(cr, 0.08, 0.08, 0.08, 1);
  cairo_fill_preserve(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_width(cr, 1.1);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.92);
  cairo_stroke(cr);
  cairo_restore(cr);
  return canvas.bitmap();
}

}  // namespace orvel
