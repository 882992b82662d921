#include "platform/drawing/cairo_canvas.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/drawing/box_blur.h"
#include "platform/drawing/pango_text.h"

namespace orvel::pictures {
namespace {

struct SurfaceFree {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextFree {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct PatternFree {
  void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceFree>;
using Context = std::unique_ptr<cairo_t, ContextFree>;
using Pattern = std::unique_ptr<cairo_pattern_t, PatternFree>;

bool validSize(std::size_t width, std::size_t height) {
  return width > 0 && height > 0 && width <= kMaxCanvasSide && height <= kMaxCanvasSide;
}

// A surface of the bitmap's pixels, premultiplied in native-endian words as cairo keeps them;
// nullptr when the bitmap is empty, too large or its buffer does not match its size.
Surface surfaceOf(const Bitmap& image) {
  if (!validSize(image.width, image.height) || image.rgba.size() != image.width * image.height * 4) return nullptr;
  int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
  Surface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  cairo_surface_flush(s.get());
  unsigned char* data = cairo_image_surface_get_data(s.get());
  int stride = cairo_image_surface_get_stride(s.get());
  for (std::size_t y = 0; y < image.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (std::size_t x = 0; x < image.width; ++x) {
      const std::uint8_t* p = &image.rgba[(y * image.width + x) * 4];
      std::uint32_t a = p[3];
      auto pre = [a](std::uint32_t c) { return (c * a + 127) / 255; };
      row[x] = (a << 24) | (pre(p[0]) << 16) | (pre(p[1]) << 8) | pre(p[2]);
    }
  }
  cairo_surface_mark_dirty(s.get());
  return s;
}

// The surface's pixels as a bitmap: premultiplication undone, bytes in RGBA order.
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
      std::uint32_t p = row[x];
      std::uint32_t a = p >> 24;
      std::uint8_t* o = &out.rgba[(y * out.width + x) * 4];
      if (a == 255) {  // opaque, most pixels of a screenshot: nothing to undo, and no divisions
        o[0] = static_cast<std::uint8_t>(p >> 16);
        o[1] = static_cast<std::uint8_t>(p >> 8);
        o[2] = static_cast<std::uint8_t>(p);
        o[3] = 255;
        continue;
      }
      auto un = [a](std::uint32_t c) { return static_cast<std::uint8_t>(a ? std::min(255u, (c * 255 + a / 2) / a) : 0); };
      o[0] = un((p >> 16) & 0xFF);
      o[1] = un((p >> 8) & 0xFF);
      o[2] = un(p & 0xFF);
      o[3] = static_cast<std::uint8_t>(a);
    }
  }
  return out;
}

void setColour(cairo_t* cr, Rgba c) { cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha); }

void setPaint(cairo_t* cr, const Paint& paint) {
  if (paint.kind == Paint::Kind::Colour) {
    setColour(cr, paint.colour);
    return;
  }
  Pattern pattern(paint.kind == Paint::Kind::Linear
                      ? cairo_pattern_create_linear(paint.from.x, paint.from.y, paint.to.x, paint.to.y)
                      : cairo_pattern_create_radial(paint.from.x, paint.from.y, paint.fromRadius, paint.to.x,
                                                    paint.to.y, paint.toRadius));
  for (const ColourStop& stop : paint.stops) {
    cairo_pattern_add_color_stop_rgba(pattern.get(), stop.offset, stop.colour.red, stop.colour.green,
                                      stop.colour.blue, stop.colour.alpha);
  }
  cairo_set_source(cr, pattern.get());  // the context keeps its own reference
}

void setPath(cairo_t* cr, const Shape& shape) {
  cairo_new_path(cr);
  switch (shape.kind) {
    case Shape::Kind::Rectangle:
      cairo_rectangle(cr, shape.rect.x, shape.rect.y, shape.rect.width, shape.rect.height);
      break;
    case Shape::Kind::RoundedRectangle: {
      const Rect& r = shape.rect;
      double radius = std::max(0.0, std::min(shape.radius, std::min(r.width, r.height) / 2));
      double x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
      cairo_new_sub_path(cr);
      cairo_arc(cr, x1 - radius, y0 + radius, radius, -M_PI / 2, 0);
      cairo_arc(cr, x1 - radius, y1 - radius, radius, 0, M_PI / 2);
      cairo_arc(cr, x0 + radius, y1 - radius, radius, M_PI / 2, M_PI);
      cairo_arc(cr, x0 + radius, y0 + radius, radius, M_PI, 3 * M_PI / 2);
      cairo_close_path(cr);
      break;
    }
    case Shape::Kind::Circle:
      cairo_arc(cr, shape.centre.x, shape.centre.y, shape.radius, 0, 2 * M_PI);
      break;
    case Shape::Kind::Polygon:
      if (shape.points.empty()) break;
      cairo_move_to(cr, shape.points.front().x, shape.points.front().y);
      for (std::size_t i = 1; i < shape.points.size(); ++i) cairo_line_to(cr, shape.points[i].x, shape.points[i].y);
      cairo_close_path(cr);
      break;
  }
}

class CairoCanvas final : public Canvas {
 public:
  CairoCanvas(Surface surface, Context cr) : surface_(std::move(surface)), cr_(std::move(cr)) {}

  void save() override { cairo_save(cr_.get()); }
  void restore() override { cairo_restore(cr_.get()); }
  void translate(double dx, double dy) override { cairo_translate(cr_.get(), dx, dy); }
  void scale(double sx, double sy) override { cairo_scale(cr_.get(), sx, sy); }

  void clip(Rect r) override {
    cairo_new_path(cr_.get());
    cairo_rectangle(cr_.get(), r.x, r.y, r.width, r.height);
    cairo_clip(cr_.get());
  }

  void paint(const Paint& paint) override {
    setPaint(cr_.get(), paint);
    cairo_paint(cr_.get());
  }

  void fill(const Shape& shape, const Paint& paint) override {
    setPath(cr_.get(), shape);
    setPaint(cr_.get(), paint);
    cairo_fill(cr_.get());
  }

  void stroke(const Shape& shape, const Line& line) override {
    setPath(cr_.get(), shape);
    setColour(cr_.get(), line.colour);
    cairo_set_line_width(cr_.get(), line.width);
    cairo_set_line_join(cr_.get(), line.roundJoins ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
    cairo_stroke(cr_.get());
  }

  void shadow(const Shape& shape, Rgba colour, int blurPixels) override {
    int w = cairo_image_surface_get_width(surface_.get()), h = cairo_image_surface_get_height(surface_.get());
    Surface mask(cairo_image_surface_create(CAIRO_FORMAT_A8, w, h));
    Context m(cairo_create(mask.get()));
    cairo_matrix_t transform;
    cairo_get_matrix(cr_.get(), &transform);
    cairo_set_matrix(m.get(), &transform);
    setPath(m.get(), shape);
    cairo_set_source_rgba(m.get(), 0, 0, 0, 1);
    cairo_fill(m.get());
    m.reset();
    cairo_surface_flush(mask.get());
    if (cairo_surface_status(mask.get()) != CAIRO_STATUS_SUCCESS) return;
    boxBlur(cairo_image_surface_get_data(mask.get()), w, h, cairo_image_surface_get_stride(mask.get()), blurPixels);
    cairo_surface_mark_dirty(mask.get());
    cairo_save(cr_.get());
    cairo_identity_matrix(cr_.get());
    setColour(cr_.get(), colour);
    cairo_mask_surface(cr_.get(), mask.get(), 0, 0);
    cairo_restore(cr_.get());
  }

  void noise(Rect box, std::uint64_t seed) override {
    // At the device's resolution, so that the pixels stay noise at any scale.
    double w = box.width, h = box.height;
    cairo_user_to_device_distance(cr_.get(), &w, &h);
    int pw = static_cast<int>(std::clamp(std::ceil(std::fabs(w)), 1.0, static_cast<double>(kMaxCanvasSide)));
    int ph = static_cast<int>(std::clamp(std::ceil(std::fabs(h)), 1.0, static_cast<double>(kMaxCanvasSide)));
    Surface noise(cairo_image_surface_create(CAIRO_FORMAT_RGB24, pw, ph));
    if (cairo_surface_status(noise.get()) != CAIRO_STATUS_SUCCESS) return;
    cairo_surface_flush(noise.get());
    unsigned char* data = cairo_image_surface_get_data(noise.get());
    int stride = cairo_image_surface_get_stride(noise.get());
    std::uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
    for (int row = 0; row < ph; ++row) {
      auto* px = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(row) * stride);
      for (int col = 0; col < pw; ++col) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        px[col] = static_cast<std::uint32_t>(x) & 0xFFFFFFu;
      }
    }
    cairo_surface_mark_dirty(noise.get());
    cairo_save(cr_.get());
    cairo_translate(cr_.get(), box.x, box.y);
    cairo_scale(cr_.get(), box.width / pw, box.height / ph);
    cairo_set_source_surface(cr_.get(), noise.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr_.get()), CAIRO_FILTER_NEAREST);
    cairo_new_path(cr_.get());
    cairo_rectangle(cr_.get(), 0, 0, pw, ph);
    cairo_fill(cr_.get());
    cairo_restore(cr_.get());
  }

  void drawImage(const Bitmap& image, Rect into, ImageFilter filter, double alpha) override {
    if (!(into.width > 0) || !(into.height > 0)) return;
    Surface s = surfaceOf(image);
    if (!s) return;
    double w = static_cast<double>(image.width), h = static_cast<double>(image.height);
    cairo_save(cr_.get());
    cairo_translate(cr_.get(), into.x, into.y);
    cairo_scale(cr_.get(), into.width / w, into.height / h);
    cairo_set_source_surface(cr_.get(), s.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr_.get()),
                             filter == ImageFilter::Nearest ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    cairo_new_path(cr_.get());
    cairo_rectangle(cr_.get(), 0, 0, w, h);
    cairo_clip(cr_.get());
    cairo_paint_with_alpha(cr_.get(), std::clamp(alpha, 0.0, 1.0));
    cairo_restore(cr_.get());
  }

  void beginGroup() override { cairo_push_group(cr_.get()); }
  void endGroup(double alpha) override {
    cairo_pop_group_to_source(cr_.get());
    cairo_paint_with_alpha(cr_.get(), std::clamp(alpha, 0.0, 1.0));
  }

  Size textSize(const TextLayout& text) override { return layoutSize(layoutFor(text)); }

  void drawText(const TextLayout& text, Point topLeft, Rgba colour) override {
    PangoLayout* layout = layoutFor(text);
    setColour(cr_.get(), colour);
    cairo_move_to(cr_.get(), topLeft.x, topLeft.y);
    pango_cairo_show_layout(cr_.get(), layout);
  }

  Bitmap bitmap() override { return bitmapOf(surface_.get()); }

 private:
  // The layout of the text for the current transformation. The last one is kept, since a text is
  // usually measured and then drawn: laying it out is the costly part of both.
  PangoLayout* layoutFor(const TextLayout& text) {
    cairo_matrix_t now;
    cairo_get_matrix(cr_.get(), &now);
    if (!lastLayout_ || !sameText(lastText_, text) || !sameMatrix(lastMatrix_, now)) {
      lastLayout_ = makeLayout(cr_.get(), text);
      lastText_ = text;
      lastMatrix_ = now;
    }
    return lastLayout_.get();
  }

  static bool sameText(const TextLayout& a, const TextLayout& b) {
    return a.text == b.text && a.points == b.points && a.bold == b.bold && a.unroundedGlyphs == b.unroundedGlyphs &&
           a.width == b.width && a.wrap == b.wrap && a.centred == b.centred;
  }
  static bool sameMatrix(const cairo_matrix_t& a, const cairo_matrix_t& b) {
    return a.xx == b.xx && a.yx == b.yx && a.xy == b.xy && a.yy == b.yy && a.x0 == b.x0 && a.y0 == b.y0;
  }

  Surface surface_;
  Context cr_;
  Layout lastLayout_;
  TextLayout lastText_;
  cairo_matrix_t lastMatrix_{};
};

}  // namespace

std::unique_ptr<Canvas> newCairoCanvas(std::size_t width, std::size_t height) {
  if (!validSize(width, height)) return nullptr;
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height)));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  Context cr(cairo_create(surface.get()));
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  return std::make_unique<CairoCanvas>(std::move(surface), std::move(cr));
}

}  // namespace orvel::pictures
