/*
 * Wraps a cairo image surface and its context, scaled so that drawing is in points, and turns the
 * finished pixels into an unpremultiplied RGBA Bitmap; roundedRectPath adds a rounded-rectangle
 * sub-path to any context.
 */
#include "overlay/canvas.h"

#include <algorithm>
#include <cmath>

namespace orvel {

Canvas::Canvas(Size size, double scale) {
  // Each side is rounded to the nearest pixel and kept at least 1, so a 0.2-point side at scale 2
  // (0.4 pixels) still gets one pixel.
  int w = std::max(1, static_cast<int>(std::lround(size.width * scale)));
  int h = std::max(1, static_cast<int>(std::lround(size.height * scale)));
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cr_ = cairo_create(surface_);  // a surface in error gives a context that draws nothing
  cairo_scale(cr_, scale, scale);
}

Canvas::~Canvas() {
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

Bitmap Canvas::bitmap() const {
  Bitmap out;
  // A surface that failed to be made yields an empty Bitmap, which callers take as nothing drawn.
  if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) return out;
  cairo_surface_flush(surface_);
  out.width = static_cast<std::size_t>(cairo_image_surface_get_width(surface_));
  out.height = static_cast<std::size_t>(cairo_image_surface_get_height(surface_));
  out.rgba.resize(out.width * out.height * 4);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  int stride = cairo_image_surface_get_stride(surface_);
  // Cairo keeps premultiplied pixels in native-endian 32-bit words.
  for (std::size_t y = 0; y < out.height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (std::size_t x = 0; x < out.width; ++x) {
      std::uint32_t p = row[x];
      std::uint32_t a = p >> 24;
      // Undoes premultiplication with rounding: alpha 128 and stored 64 give (64 * 255 + 64) / 128
      // = 128; a fully transparent pixel becomes black with alpha 0, and the clamp keeps results
      // at most 255.
      auto un = [a](std::uint32_t c) { return static_cast<std::uint8_t>(a ? std::min(255u, (c * 255 + a / 2) / a) : 0); };
      std::uint8_t* o = &out.rgba[(y * out.width + x) * 4];
      o[0] = un((p >> 16) & 0xFF);
      o[1] = un((p >> 8) & 0xFF);
      o[2] = un(p & 0xFF);
      o[3] = static_cast<std::uint8_t>(a);
    }
  }
  return out;
}

void roundedRectPath(cairo_t* cr, Rect r, double radius) {
  radius = std::max(0.0, std::min(radius, std::min(r.width, r.height) / 2));
  double x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
  cairo_new_sub_path(cr);
  cairo_arc(cr, x1 - radius, y0 + radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, x1 - radius, y1 - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, x0 + radius, y1 - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, x0 + radius, y0 + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

}  // namespace orvel
