// Screenshots of one window or one display at a bounded size, from the screen capture service,
// with the window server's own window capture as the second route for a single window.
//
// Contract:
// - Threads: a capture runs on the calling thread (the work queue in serve mode, the main thread
//   of a command-line tool) and waits there; the service completes on a thread of its own. The
//   hand-over between the two (ImageBox and CaptureSignal) is race-free: the box is filled before
//   the signal fires, and read only after the waiter saw it fire.
// - Blocking: a capture waits at most `waitLimit` seconds (10 in the program) for the service,
//   polling the calling thread's run loop 0.02 s at a time, so callbacks that loop would deliver
//   still arrive; it never blocks on the signal itself, so it cannot deadlock with them. It does
//   not test jobInterrupt.
// - Ownership: the bitmaps returned are the caller's (bitmap.h's format). A capture that finishes
//   after its waiter gave up writes into a box that only the completion still holds; the image is
//   then discarded.
// - Sizes: frames are global screen points (top-left origin); images are pixels, no larger than
//   the longest edge `maxEdge` and, when `maxPixels` is above 0, than `maxPixels` pixels in all
//   (shrink.h).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/bitmap.h"
#include "platform/screen_capture.h"
#include "platform/value.h"

namespace orvel {

// How long a capture waits for the service, and the slices its wait runs the run loop in.
inline constexpr double kCaptureWaitSeconds = 10;
inline constexpr double kCaptureWaitSlice = 0.02;

// The pixels per point of the display that holds the frame's centre (the main display when none
// does): its mode's pixel width over its width in points; 2 when no mode can be read.
double pixelScaleAt(Rect frame);

// Where an asynchronous capture leaves its image. Written by the completion only before it fires
// the capture's signal; read by the waiter only after it saw the signal fire.
struct ImageBox {
  std::optional<Bitmap> image;
};

// Fired once by a capture's completion, on any thread; tested by the waiter without blocking.
class CaptureSignal {
 public:
  // Completion side: marks the capture done and wakes a waiter resting in restFor. Everything
  // the completion wrote before it is visible to a waiter that saw fired().
  void fire();
  // Waiter side: whether the signal fired. Never blocks.
  bool fired() const { return fired_.load(std::memory_order_acquire); }
  // Waiter side: waits up to `seconds` for fire(), for a thread whose run loop has nothing to
  // run (it would return at once and the wait would spin). Bounded by `seconds`.
  void restFor(double seconds);

 private:
  std::atomic<bool> fired_{false};
  // Orders fire() against restFor's test of fired_, so that a wake-up is never lost. Held only
  // for that test and the store.
  std::mutex wakeLock_;
  std::condition_variable wake_;
};

// Starts one capture of what `filter` shows, asking the service for the image at its final size:
// the filter's content at its point-to-pixel scale (2 when it gives none), shrunk to the limits.
// The completion fills `box` when it brings an image, then fires `signal` in every case.
void shoot(const ContentFilter& filter, int maxEdge, int maxPixels, std::shared_ptr<ImageBox> box,
           std::shared_ptr<CaptureSignal> signal);

// Waits for `signal`: true once it fired, false when `limit` seconds passed first. Runs the
// calling thread's run loop for up to `slice` seconds at a time in between.
bool waitDone(CaptureSignal& signal, double limit = kCaptureWaitSeconds, double slice = kCaptureWaitSlice);

// Window `window` alone (even where others cover it), through the capture service when it lists
// the window, else through the window server's own capture, shrunk by the same rule. nullopt when
// neither gives an image.
std::optional<Bitmap> captureWindow(std::uint32_t window, int maxEdge, int maxPixels,
                                    double waitLimit = kCaptureWaitSeconds);

// What display `display` (0: the main display) shows, without this process's own windows (the
// overlay never appears in a screenshot). nullopt when the service fails, does not list the
// display, or gives no image in time; there is no second route.
std::optional<Bitmap> captureDisplay(std::uint32_t display, int maxEdge, int maxPixels,
                                     double waitLimit = kCaptureWaitSeconds);

}  // namespace orvel
