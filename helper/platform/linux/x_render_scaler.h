// Draws a window's or the root's pixels at another size inside the X server (RENDER), so that
// this process reads only the final image, the way a screenshot service renders at the size asked
// for. The result keeps the source's own pixel format (the server's fast scaling paths need the
// same format on both sides; a byte swap in the server takes its slow general path, about ten
// times slower): the reader swaps red and blue on the smaller image.
//
// The scaling is bilinear, halving each side while it is at least twice its target (each halving
// averages 2 x 2 pixels, so every source pixel counts and text does not alias), then one pass for
// the rest; edge pixels repeat outwards.
//
// Contract:
// - Threads: not thread-safe; the X session calls it under its connection lock.
// - Blocking: sends requests without waiting; the caller's read of the result is the round trip.
// - Ownership: a Rendering owns the server's pixmaps and pictures it made; finish() frees them.
#pragma once

#include <xcb/render.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace orvel::linux_desktop {

// A rectangle of a drawable, in its pixels.
struct PixelArea {
  std::int16_t x = 0, y = 0;
  std::uint16_t width = 0, height = 0;
};

class XRenderScaler {
 public:
  XRenderScaler(xcb_connection_t* connection, const xcb_screen_t& screen);

  // Whether the server has RENDER with transforms, filters and the pad repeat, and the root
  // visual's pixels are 32-bit blue, green, red (and unused or alpha) in memory.
  bool usable() const { return usable_; }

  // One drawing in progress: its result pixmap, and what must be freed afterwards.
  struct Rendering {
    xcb_pixmap_t result = XCB_NONE;  // width x height, in the source visual's format
    std::vector<xcb_void_cookie_t> requests;
    std::vector<xcb_render_picture_t> pictures;
    std::vector<xcb_pixmap_t> pixmaps;
  };
  // Starts drawing `area` of `drawable` (a window of `visual`, read with its children, or a
  // pixmap of a window of `visual`) at width x height; nullopt when the visual's pixels are not
  // in the layout above.
  std::optional<Rendering> start(xcb_drawable_t drawable, xcb_visualid_t visual, bool isWindow, PixelArea area,
                                 std::uint16_t width, std::uint16_t height);
  // Frees what the drawing made; false when the server refused one of its requests (the result's
  // pixels are then not to be used). Call after reading the result, which is the round trip that
  // makes the answers known.
  bool finish(Rendering& rendering);

 private:
  struct Format {
    xcb_render_pictformat_t id = 0;
    std::uint8_t depth = 0;
  };
  xcb_connection_t* connection_;
  xcb_window_t root_;
  bool usable_ = false;
  std::unordered_map<xcb_visualid_t, Format> visualFormats_;  // only visuals in that layout
};

}  // namespace orvel::linux_desktop
