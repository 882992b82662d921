// A cairo drawing surface measured in points, turned into a bitmap for a panel.
//
// Contract: main thread in the program (the overlay draws there), any thread in tests; each
// Canvas is used by one thread. Coordinates: points from the top-left corner, y downwards; the
// pixels are `scale` per point. Ownership: the canvas owns its cairo surface and context; the
// bitmap returned is the caller's.
#pragma once

#include <cairo.h>

#include <memory>

#include "platform/bitmap.h"
#include "platform/value.h"

namespace orvel {

class Canvas {
 public:
  // A transparent canvas of `size` points at `scale` pixels per point (each side at least 1 pixel).
  Canvas(Size size, double scale);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  cairo_t* cr() const { return cr_; }
  // The pixels drawn so far, unpremultiplied RGBA (bitmap.h).
  Bitmap bitmap() const;

 private:
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
};

// A rounded rectangle path (corner radius clamped to half the shorter side).
void roundedRectPath(cairo_t* cr, Rect r, double radius);

}  // namespace orvel
