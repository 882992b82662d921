// Reads pixels of a window or pixmap into a bitmap: through a shared-memory segment (MIT-SHM)
// when the server has it and accepts the segment, else through plain GetImage replies over the
// socket. The segment is made on first use, kept, and grown to the largest image read so far.
//
// Contract:
// - Threads: not thread-safe; the X session calls it under its connection lock.
// - Blocking: one or two round trips to the X server per image.
// - Pixels: the server's 32-bit TrueColor pixels (blue, green, red, unused in memory, as every
//   little-endian server with the usual masks stores depths 24 and 32) become bitmap.h's RGBA
//   with alpha 255; a server with another pixel layout gives no images (usable() is false).
// - Ownership: the bitmaps are the caller's; the segment is this reader's and goes with it.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>

#include "platform/bitmap.h"

namespace orvel::linux_desktop {

class XImageReader {
 public:
  XImageReader(xcb_connection_t* connection, const xcb_screen_t& screen);
  ~XImageReader();
  XImageReader(const XImageReader&) = delete;
  XImageReader& operator=(const XImageReader&) = delete;

  // Whether the server's pixels are in the layout this reader converts.
  bool usable() const { return usable_; }
  // Whether images come through shared memory: the server has MIT-SHM and has not refused our
  // segment (it would, from another machine).
  bool sharedMemory() const { return shmOffered_; }

  // The rectangle (which must lie inside the drawable) of a window or pixmap; nullopt when the
  // server refuses (a window gone or unmapped, a rectangle outside it).
  std::optional<Bitmap> read(xcb_drawable_t drawable, std::int16_t x, std::int16_t y, std::uint16_t width,
                             std::uint16_t height);

 private:
  bool ensureSegment(std::size_t bytes);
  void dropSegment();
  std::optional<Bitmap> readShared(xcb_drawable_t drawable, std::int16_t x, std::int16_t y, std::uint16_t width,
                                   std::uint16_t height);
  std::optional<Bitmap> readPlain(xcb_drawable_t drawable, std::int16_t x, std::int16_t y, std::uint16_t width,
                                  std::uint16_t height);

  xcb_connection_t* connection_;
  bool usable_ = false;
  bool shmOffered_ = false;  // the server has MIT-SHM; cleared when it refuses our segment
  std::uint32_t segment_ = 0;  // the server's id of the attached segment; 0 when none
  void* memory_ = nullptr;     // our mapping of it
  std::size_t capacity_ = 0;   // its size in bytes
};

// The server's pixels (blue, green, red, unused) as bitmap.h's RGBA, opaque.
void bgrxToRgba(const std::uint8_t* from, std::uint8_t* to, std::size_t pixels);

}  // namespace orvel::linux_desktop
