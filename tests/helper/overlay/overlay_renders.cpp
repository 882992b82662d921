// Writes pictures of the overlay for the documentation: the bar with its Stop button (at rest and
// pressed), the agent cursor at rest and in the middle of a click pulse, and the glow on a small
// screen, each over a plain backdrop so that white and translucent parts show.
//
// Usage: overlay-renders <folder>   (writes overlay-bar.png, overlay-cursor.png, overlay-glow.png)
#include <cairo.h>

#include <cstdio>
#include <string>
#include <vector>

#include "overlay/bar_drawing.h"
#include "overlay/controller.h"
#include "overlay/cursor_drawing.h"
#include "overlay/glow_drawing.h"
#include "platform/sim/png_file.h"

namespace {

using orvel::Bitmap;

// A cairo surface of the bitmap's pixels (premultiplied, as cairo keeps them).
cairo_surface_t* surfaceOf(const Bitmap& b) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(b.width), static_cast<int>(b.height));
  unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  for (std::size_t y = 0; y < b.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (std::size_t x = 0; x < b.width; ++x) {
      const std::uint8_t* p = &b.rgba[(y * b.width + x) * 4];
      std::uint32_t a = p[3];
      auto pre = [a](std::uint32_t c) { return (c * a + 127) / 255; };
      row[x] = (a << 24) | (pre(p[0]) << 16) | (pre(p[1]) << 8) | pre(p[2]);
    }
  }
  cairo_surface_mark_dirty(s);
  return s;
}

Bitmap bitmapOf(cairo_surface_t* s) {
  cairo_surface_flush(s);
  Bitmap out;
  out.width = static_cast<std::size_t>(cairo_image_surface_get_width(s));
  out.height = static_cast<std::size_t>(cairo_image_surface_get_height(s));
  out.rgba.resize(out.width * out.height * 4);
  const unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  for (std::size_t y = 0; y < out.height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (std::size_t x = 0; x < out.width; ++x) {
      std::uint32_t p = row[x];  // the backdrop is opaque, so nothing to unpremultiply
      std::uint8_t* o = &out.rgba[(y * out.width + x) * 4];
      o[0] = static_cast<std::uint8_t>(p >> 16);
      o[1] = static_cast<std::uint8_t>(p >> 8);
      o[2] = static_cast<std::uint8_t>(p);
      o[3] = 255;
    }
  }
  return out;
}

struct Placed {
  Bitmap image;
  double x, y;  // pixels
};

// The images over a light grey-blue backdrop of width × height pixels.
Bitmap compose(int width, int height, const std::vector<Placed>& items) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 0.80, 0.84, 0.89);
  cairo_paint(cr);
  for (const auto& item : items) {
    cairo_surface_t* picture = surfaceOf(item.image);
    cairo_set_source_surface(cr, picture, item.x, item.y);
    cairo_paint(cr);
    cairo_surface_destroy(picture);
  }
  cairo_destroy(cr);
  Bitmap out = bitmapOf(s);
  cairo_surface_destroy(s);
  return out;
}

bool write(const Bitmap& image, const std::string& path) {
  std::string error;
  if (orvel::sim::writePngFile(image, path, error)) return true;
  std::fprintf(stderr, "overlay-renders: %s: %s\n", path.c_str(), error.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] != '/') {
    std::fprintf(stderr, "usage: overlay-renders <absolute folder>\n");
    return 2;
  }
  std::string folder = argv[1];
  const double scale = orvel::OverlayController::kPanelScale;

  orvel::BarLook bar;
  bar.text = "Orvel is using TextEdit";
  bar.stopLabel = "Stop";
  bar.layout = orvel::layoutBar(bar.text, bar.stopLabel);
  Bitmap atRest = orvel::drawBar(bar, scale);
  bar.pressed = true;
  Bitmap pressed = orvel::drawBar(bar, scale);
  int barWidth = static_cast<int>(atRest.width) + 48;
  bool ok = write(compose(barWidth, static_cast<int>(atRest.height) * 2 + 72,
                          {{atRest, 24, 24}, {pressed, 24, 48.0 + static_cast<double>(atRest.height)}}),
                  folder + "/overlay-bar.png");

  // The cursor at rest and at the middle of a pulse, twice the panel scale so the detail shows.
  Bitmap rest = orvel::drawCursor(0, 2 * scale);
  Bitmap mid = orvel::drawCursor(0.5, 2 * scale);
  ok = write(compose(static_cast<int>(rest.width) * 2, static_cast<int>(rest.height),
                     {{rest, 0, 0}, {mid, static_cast<double>(rest.width), 0}}),
             folder + "/overlay-cursor.png") && ok;

  Bitmap glow = orvel::drawGlow(orvel::Size{480, 300}, scale);
  ok = write(compose(static_cast<int>(glow.width), static_cast<int>(glow.height), {{glow, 0, 0}}),
             folder + "/overlay-glow.png") && ok;
  return ok ? 0 : 1;
}
