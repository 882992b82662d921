// Pictures: drawing shapes, gradients, text and images on a canvas, encoding JPEG and PNG, and
// scaling bitmaps. The libraries behind them (cairo, Pango and the font stack under it, libpng,
// libjpeg-turbo, pixman) are many and slow to load, so they live in a module of their own
// (platform/drawing/, built next to the program) that is loaded the first time something asks for
// a picture: the one-shot tools that never draw never load them.
//
// Contract:
// - Loading: drawing() loads the module on its first call, from whichever thread makes it (other
//   callers wait for that one load), and keeps it until the process ends. The module is looked for
//   only in the folder of the running program (/proc/self/exe), never in the current folder or a
//   search path. When it cannot be loaded (missing, unreadable, built for another interface),
//   drawing() answers nullptr on every call after writing one line to standard error, and what
//   needs pictures fails the way a failed drawing or encoding fails: the free functions below
//   answer nullptr or an empty size, the encoders and scalers built on drawing() nullopt, never a
//   crash.
// - Threads: Drawing's functions may be called from any thread at once. A Canvas or a
//   JpegCompressor is used by one thread at a time; separate ones share nothing.
// - Blocking: nothing waits; the first text reads the fonts; large canvases take a while to draw.
// - Coordinates: a canvas starts with user space equal to its pixels (origin at the top-left
//   corner, y downwards); translate() and scale() change it for what is drawn after them.
// - Pixels: bitmaps are bitmap.h's RGBA (not premultiplied), in and out.
// - Ownership: everything returned is the caller's; arguments are only read during the call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/value.h"

namespace orvel {

// Colour channels and alpha from 0 to 1, not premultiplied.
struct Rgba {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;
};

struct ColourStop {
  double offset = 0;  // 0 to 1 along the gradient
  Rgba colour;
};

// What fills a shape: one colour, a gradient along a line, or a gradient between two circles.
struct Paint {
  enum class Kind { Colour, Linear, Radial };
  Kind kind = Kind::Colour;
  Rgba colour;                    // Colour
  Point from, to;                 // Linear: the line; Radial: the two circles' centres
  double fromRadius = 0;          // Radial
  double toRadius = 0;            // Radial
  std::vector<ColourStop> stops;  // Linear and Radial

  static Paint solid(Rgba c) { return Paint{Kind::Colour, c, {}, {}, 0, 0, {}}; }
  static Paint linear(Point from, Point to, std::vector<ColourStop> stops) {
    return Paint{Kind::Linear, {}, from, to, 0, 0, std::move(stops)};
  }
  static Paint radial(Point from, double fromRadius, Point to, double toRadius, std::vector<ColourStop> stops) {
    return Paint{Kind::Radial, {}, from, to, fromRadius, toRadius, std::move(stops)};
  }
};

// An outline in user space.
struct Shape {
  enum class Kind { Rectangle, RoundedRectangle, Circle, Polygon };
  Kind kind = Kind::Rectangle;
  Rect rect;                  // Rectangle, RoundedRectangle
  double radius = 0;          // RoundedRectangle's corners (at most half the shorter side), Circle
  Point centre;               // Circle
  std::vector<Point> points;  // Polygon, closed from the last point back to the first

  static Shape rectangle(Rect r) { return Shape{Kind::Rectangle, r, 0, {}, {}}; }
  static Shape roundedRectangle(Rect r, double radius) { return Shape{Kind::RoundedRectangle, r, radius, {}, {}}; }
  static Shape circle(Point centre, double radius) { return Shape{Kind::Circle, {}, radius, centre, {}}; }
  static Shape polygon(std::vector<Point> points) { return Shape{Kind::Polygon, {}, 0, {}, std::move(points)}; }
};

// How an outline is stroked: centred on it, `width` wide in user space.
struct Line {
  Rgba colour;
  double width = 1;
  bool roundJoins = false;  // else mitred corners
};

// Text in DejaVu Sans (the sans font the install step provides, standing in for the system font).
struct TextLayout {
  std::string text;      // UTF-8; bytes that are not valid show as replacement marks
  double points = 12;    // the font size in user-space units
  bool bold = false;
  // Glyph positions as laid out, unrounded, so a text measures the same at every pixel scale;
  // else they snap to whole pixels as on screen.
  bool unroundedGlyphs = false;
  double width = -1;     // at or above 0: the lines are at most this wide; below 0: no limit
  bool wrap = false;     // with a width: words wrap onto further lines, else one line ends in "…"
  bool centred = false;  // with a width: each line centred in it, else from its left
};

enum class ImageFilter { Nearest, Smooth };

// A bitmap being drawn. Drawing that fails (memory short) leaves the canvas as it was.
class Canvas {
 public:
  virtual ~Canvas() = default;

  // save() keeps the transformation and the clip; restore() brings back the last kept.
  virtual void save() = 0;
  virtual void restore() = 0;
  virtual void translate(double dx, double dy) = 0;
  virtual void scale(double sx, double sy) = 0;
  // Narrows the clip to the rectangle (antialiased edges).
  virtual void clip(Rect r) = 0;

  // Covers everything inside the clip.
  virtual void paint(const Paint& paint) = 0;
  virtual void fill(const Shape& shape, const Paint& paint) = 0;
  virtual void stroke(const Shape& shape, const Line& line) = 0;
  // The shape's soft shadow: the shape as an alpha mask of the canvas's size, blurred by
  // `blurPixels` device pixels (three box blurs each way, close to a Gaussian of that spread), then
  // the colour painted through it.
  virtual void shadow(const Shape& shape, Rgba colour, int blurPixels) = 0;
  // Random opaque pixels over the rectangle, one per device pixel so that they stay noise at any
  // scale; the same seed and size give the same pixels.
  virtual void noise(Rect box, std::uint64_t seed) = 0;
  // The bitmap stretched over `into`, at `alpha` (0 to 1) and clipped to it.
  virtual void drawImage(const Bitmap& image, Rect into, ImageFilter filter, double alpha) = 0;
  // What is drawn between the two is put down as one layer at `alpha`; they pair up and nest.
  virtual void beginGroup() = 0;
  virtual void endGroup(double alpha) = 0;

  // The logical extent of the text laid out on this canvas (line height included).
  virtual Size textSize(const TextLayout& text) = 0;
  // Draws the text with its logical extent's top-left corner at `topLeft`.
  virtual void drawText(const TextLayout& text, Point topLeft, Rgba colour) = 0;

  // The pixels drawn so far.
  virtual Bitmap bitmap() = 0;
};

// JPEG encoding with one library handle and one output buffer, both reused.
class JpegCompressor {
 public:
  virtual ~JpegCompressor() = default;
  // The JPEG bytes of `image` (alpha ignored) at quality 0 to 1 (the library's 1 to 100), chroma
  // subsampled 4:2:0. The bytes stay the compressor's and stay valid until its next compress() or
  // its end. nullopt when the image is empty, its buffer does not match its size, or the library
  // fails.
  virtual std::optional<std::span<const std::uint8_t>> compress(const Bitmap& image, double quality) = 0;
};

// The module's entry points.
class Drawing {
 public:
  // A transparent canvas of width × height pixels; nullptr when a side is 0 or above
  // kMaxCanvasSide, or memory is short.
  virtual std::unique_ptr<Canvas> newCanvas(std::size_t width, std::size_t height) const = 0;
  // nullptr when the library cannot make a handle.
  virtual std::unique_ptr<JpegCompressor> newJpegCompressor() const = 0;
  // The PNG of `image` (with its alpha) when it takes at most `maxBytes` bytes; nullopt when it is
  // larger, the image is empty or its buffer does not match its size, or the library fails.
  virtual std::optional<std::vector<std::uint8_t>> encodePng(const Bitmap& image, std::size_t maxBytes) const = 0;
  // One bilinear pass to width × height pixels, edge pixels repeated outwards; alpha is not kept
  // (every result pixel is opaque). nullopt when a side is 0 or above kMaxScaleSide or the
  // source's buffer does not match its size.
  virtual std::optional<Bitmap> scaleBilinear(const Bitmap& source, std::size_t width, std::size_t height) const = 0;

 protected:
  ~Drawing() = default;  // the module's one instance lives as long as the process
};

inline constexpr std::size_t kMaxCanvasSide = 32767;
inline constexpr std::size_t kMaxScaleSide = 32767;  // the scaler's coordinates are 16.16 fixed point

// The loaded module; nullptr when it cannot be loaded (see the contract above).
const Drawing* drawing();

// Drawing::newCanvas through drawing(); nullptr also when the module is not loaded.
std::unique_ptr<Canvas> newCanvas(std::size_t width, std::size_t height);
// A canvas of `size` points at `scale` pixels per point (each side rounded, at least one pixel),
// its user space in points.
std::unique_ptr<Canvas> newCanvas(Size size, double scale);
// The text's logical extent laid out on its own (on a one-pixel canvas); an empty size when the
// module is not loaded.
Size measureText(const TextLayout& text);

// What the module exports, and the interface it must be built for (raised whenever Drawing,
// Canvas, JpegCompressor or a type they take changes). The module answers nullptr for any other.
inline constexpr int kDrawingInterface = 1;
inline constexpr const char* kDrawingEntry = "orvelDrawingModule";
using DrawingEntry = const Drawing* (*)(int interface);

}  // namespace orvel
