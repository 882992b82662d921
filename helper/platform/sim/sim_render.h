// Draws the simulated desktop's windows into pixels, the way a screenshot shows them: each
// window as a frame with a title bar carrying its title, and each element of its accessibility
// tree that has a frame as a box with its text (or the solid colour or noise the scene gives it),
// drawn over the title bar, so that every element shows where its frame says.
//
// Contract:
// - Threads: any thread. The functions only read the Desktop passed in; the caller keeps it from
//   changing for the call (the simulated platform's lock, or a copy of its own). Each call draws
//   on a canvas of its own (platform/drawing.h), so calls on different threads share nothing.
// - Blocking: draws on the calling thread; a large area takes a while, nothing is waited for.
// - Coordinates: areas and frames are global screen points (origin at the top-left corner of the
//   main display, y downwards). The image is `width` × `height` pixels covering `area`, so the
//   pixels per point are width / area.width across and height / area.height down.
// - Ownership: the bitmaps returned are the caller's (bitmap.h's format).
// - Failure: without the drawing module nothing is drawn: the renderers answer nullopt, as a
//   capture that cannot be made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/sim/desktop.h"

namespace orvel::sim {

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  bool operator==(const Rgb&) const = default;
};

// Height of a window's title bar in points.
inline constexpr double kTitleBarHeight = 28;
// The colour of a window's title bar (windows of layer 0 have one): one of a few, chosen by the
// window number, so that overlapping windows usually look different in a screenshot.
Rgb titleBarColour(std::uint32_t windowNumber);
// The colour of the desktop behind all windows.
inline constexpr Rgb kDesktopColour{46, 84, 122};

// What the renderer draws, read from the desktop first and drawn after: the picture depends on
// nothing else, so two equal pictures give the same pixels.
struct ElementPicture {
  Rect box;              // the element's frame
  std::uint64_t serial = 0;  // seeds its noise
  std::string image;     // the scene's `image`: "", "#rrggbb" or "noise"
  std::string role;
  std::string label;     // title, value, description or role
  std::optional<double> value, low, high;  // AXValue, AXMinValue, AXMaxValue when numbers
  bool operator==(const ElementPicture&) const = default;
};
struct WindowPicture {
  std::uint32_t number = 0;
  long layer = 0;
  Rect bounds;
  double alpha = 1;
  bool panel = false;
  std::shared_ptr<const Bitmap> image;  // a panel's; compared by identity (images are never changed)
  std::string title;
  std::vector<ElementPicture> elements;  // in drawing order
  bool operator==(const WindowPicture&) const = default;
};

// The last frame drawn of an area and what it showed. Not thread-safe: its owner guards it (the
// simulated platform keeps one per display, under its lock).
struct FrameCache {
  Rect area;
  std::size_t width = 0, height = 0;
  std::vector<WindowPicture> windows;  // holds panel images alive, so their identity stays theirs
  std::optional<Bitmap> frame;
};

// Pixels per point of a display: its mode's pixel width over its width in points; 1 when it has
// no mode or no width.
double displayScale(const SimDisplay& display);

// The window alone, as if nothing covered it, at width × height pixels over its bounds;
// nullopt when it has no bounds, is one of the helper's panels (never captured), or the size asked for is empty or above 16384 pixels a side.
std::optional<Bitmap> renderWindow(const Desktop& desktop, const SimWindow& window, std::size_t width,
                                   std::size_t height);

// What is on screen inside `area`: the desktop colour, then every on-screen window with bounds,
// lower layers first and within a layer from the back of the window list to the front, leaving
// out the windows numbered in `excluded`. The helper's own panels are never captured; only the
// user's view (`withPanels`) shows them, each as its image stretched over its bounds.
// nullopt when the size asked for is empty or above 16384 pixels a side.
// With a cache, an area whose picture (the windows and elements drawn, as WindowPicture holds
// them) and size are those of the cached frame answers a copy of that frame without drawing;
// otherwise the new frame replaces the cached one.
std::optional<Bitmap> renderArea(const Desktop& desktop, Rect area, const std::vector<std::uint32_t>& excluded,
                                 std::size_t width, std::size_t height, bool withPanels = false,
                                 FrameCache* cache = nullptr);

// The pixel size of `points` at `scale` pixels per point, each side rounded and at least 1.
std::size_t pixelsFor(double points, double scale);

}  // namespace orvel::sim
