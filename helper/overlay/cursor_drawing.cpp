#include "overlay/cursor_drawing.h"

#include <algorithm>
#include <cmath>
#include <vector>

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

// Three passes of a box blur of `radius` pixels along rows (step 1) or columns (step stride) of
// an 8-bit alpha image: close to a Gaussian of the same spread.
void boxBlur(unsigned char* data, int width, int height, int stride, int radius, bool rows) {
  int lines = rows ? height : width, length = rows ? width : height;
  std::vector<int> line(static_cast<std::size_t>(length));
  for (int l = 0; l < lines; ++l) {
    auto px = [&](int i) -> unsigned char& { return rows ? data[l * stride + i] : data[i * stride + l]; };
    for (int pass = 0; pass < 3; ++pass) {
      for (int i = 0; i < length; ++i) line[static_cast<std::size_t>(i)] = px(i);
      int sum = 0;
      for (int i = -radius; i <= radius; ++i) sum += i >= 0 && i < length ? line[static_cast<std::size_t>(i)] : 0;
      for (int i = 0; i < length; ++i) {
        px(i) = static_cast<unsigned char>(sum / (2 * radius + 1));
        int out = i - radius, in = i + radius + 1;
        if (out >= 0) sum -= line[static_cast<std::size_t>(out)];
        if (in < length) sum += line[static_cast<std::size_t>(in)];
      }
    }
  }
}

// The arrow's shadow: black at 0.25, offset (0, 1), blurred by 2 points. The toolkit's shadow
// offsets count upwards on screen even in a flipped view, so the shadow sits 1 point above the
// arrow. Drawn as an alpha mask, blurred, then painted through.
void drawShadow(cairo_t* cr, double arrowScale, double scale) {
  int side = static_cast<int>(std::lround(kCursorPanelSize * scale));
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, side, side);
  cairo_t* m = cairo_create(mask);
  cairo_scale(m, scale, scale);
  cairo_translate(m, kCursorTip, kCursorTip - 1);
  cairo_scale(m, arrowScale, arrowScale);
  arrowPath(m);
  cairo_set_source_rgba(m, 0, 0, 0, 1);
  cairo_fill(m);
  cairo_destroy(m);
  cairo_surface_flush(mask);
  if (cairo_surface_status(mask) == CAIRO_STATUS_SUCCESS) {
    // A blur of 2 points spreads about one point (a Gaussian of that deviation) either way.
    int radius = std::max(1, static_cast<int>(std::lround(scale)));
    unsigned char* data = cairo_image_surface_get_data(mask);
    int stride = cairo_image_surface_get_stride(mask);
    boxBlur(data, side, side, stride, radius, true);
    boxBlur(data, side, side, stride, radius, false);
    cairo_surface_mark_dirty(mask);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
    cairo_mask_surface(cr, mask, 0, 0);
    cairo_restore(cr);
  }
  cairo_surface_destroy(mask);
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
  drawShadow(cr, look.arrowScale, scale);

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
