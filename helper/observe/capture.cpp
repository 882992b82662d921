/*
 * Captures a window or a display through the screen capture service, whose answers come back in
 * callbacks. For each capture, the caller and the callbacks share an ImageBox, which the final
 * callback fills, and a CaptureSignal, which that callback fires whether or not an image came. The
 * caller waits in waitDone, turning the current run loop in slices until the signal fires or the
 * limit passes. A window that the service does not list, or that does not arrive in time, is taken
 * from the window server instead. A display capture gets no such fallback, and its filter is given
 * the helper's own windows.
 */
#include "observe/capture.h"

#include <chrono>
#include <utility>
#include <vector>

#include "input/sky_capture.h"
#include "observe/scale_bitmap.h"
#include "observe/shrink.h"
#include "platform/processes.h"
#include "platform/run_loop.h"
#include "platform/window_server.h"

namespace orvel {

// The pixel-to-point ratio of the display under the frame's centre, or of the main display when no
// display is found there. For example, a mode 2880 pixels wide over bounds 1440 points wide gives
// 2. The answer is 2 when there is no mode or the bounds have no width.
double pixelScaleAt(Rect frame) {
  WindowServer& ws = windowServer();
  std::uint32_t display = 0;
  auto found = ws.cgGetDisplaysWithPoint(frame.center(), 1);
  if (found && !found->empty()) display = found->front();
  if (display == 0) display = ws.cgMainDisplayID();
  auto mode = ws.cgDisplayCopyDisplayMode(display);
  Rect bounds = ws.cgDisplayBounds(display);
  double scale = 2;
  if (mode && bounds.width > 0) scale = static_cast<double>(mode->pixelWidth) / bounds.width;
  return scale > 0 ? scale : 2;
}

void CaptureSignal::fire() {
  {
    // Stored under the lock, so a waiter that tested fired_ under it and then waits is woken.
    std::lock_guard<std::mutex> guard(wakeLock_);
    fired_.store(true, std::memory_order_release);
  }
  wake_.notify_all();
}

void CaptureSignal::restFor(double seconds) {
  std::unique_lock<std::mutex> guard(wakeLock_);
  // The predicate ends the wait early once the signal has fired, and also guards against spurious
  // wakeups.
  wake_.wait_for(guard, std::chrono::duration<double>(seconds), [this] { return fired(); });
}

void shoot(const ContentFilter& filter, int maxEdge, int maxPixels, std::shared_ptr<ImageBox> box,
           std::shared_ptr<CaptureSignal> signal) {
  // The pixel size starts from the content rect in points times the scale, so 800 by 600 points at
  // scale 2 ask for 1600 by 1200 before the limits.
  double scale = filter.pointPixelScale > 0 ? filter.pointPixelScale : 2;
  PixelSize size = requestedSize(maxEdge, maxPixels, filter.contentRect.width * scale,
                                 filter.contentRect.height * scale);
  CaptureConfig config;
  config.width = size.width;
  config.height = size.height;
  config.showsCursor = false;
  config.ignoreShadowsSingleWindow = true;
  // The callback holds its own references to the box and signal, so both stay valid even if
  // waitDone has already given up and returned.
  screenCapture().scCaptureImage(filter, config, [box = std::move(box), signal = std::move(signal)](
                                                     std::optional<Bitmap> image) {
    // A failed capture leaves the box empty but still fires, so the waiter stops at once.
    if (image) box->image = std::move(image);
    signal->fire();
  });
}

bool waitDone(CaptureSignal& signal, double limit, double slice) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  std::shared_ptr<RunLoop> loop = RunLoop::current();
  while (!signal.fired()) {
    // Checked before every slice, so the wait overruns the limit by at most one slice.
    if (std::chrono::duration<double>(Clock::now() - start).count() > limit) return false;
    // A loop with nothing to run returns at once; the rest of the slice is spent waiting for the
    // signal instead of spinning, still bounded by the slice. A loop that has sources of its own
    // runs the whole slice; the signal is tested after it.
    auto sliceStart = Clock::now();
    if (loop->runFor(slice) == RunLoop::RunResult::Finished) {
      double spent = std::chrono::duration<double>(Clock::now() - sliceStart).count();
      if (spent < slice) signal.restFor(slice - spent);
    }
  }
  return true;
}

namespace {

// The window server's image of the window, shrunk by the limits like the service's would be.
std::optional<Bitmap> captureThroughWindowServer(std::uint32_t window, int maxEdge, int maxPixels) {
  std::optional<Bitmap> image = skyCaptureWindow(window);
  if (!image) return std::nullopt;
  double w = static_cast<double>(image->width);
  double h = static_cast<double>(image->height);
  double factor = shrinkFor(maxEdge, maxPixels, w, h);
  // A factor of 1 or more means the image is already within both limits.
  if (factor >= 1) return image;
  return scaleBitmap(*image, scaledLength(w, factor), scaledLength(h, factor));
}

}  // namespace

std::optional<Bitmap> captureWindow(std::uint32_t window, int maxEdge, int maxPixels, double waitLimit) {
  auto box = std::make_shared<ImageBox>();
  auto signal = std::make_shared<CaptureSignal>();
  screenCapture().scGetShareableContent(
      true, false, [window, maxEdge, maxPixels, box, signal](std::optional<ShareableContent> content) {
        bool listed = false;
        if (content) {
          // The last entry with the number is the one the service would capture.
          for (auto it = content->windows.rbegin(); it != content->windows.rend() && !listed; ++it) {
            listed = it->windowID == window;
          }
        }
        if (listed) {
          if (auto filter = screenCapture().scWindowFilter(window)) {
            shoot(*filter, maxEdge, maxPixels, box, signal);
            return;
          }
        }
        // The window is not listed or has no filter: firing ends the wait at once, and with the
        // box empty captureWindow falls back to the window server.
        signal->fire();
      });
  // The fallback runs both when the wait times out and when the service produced no image.
  if (waitDone(*signal, waitLimit) && box->image) return std::move(box->image);
  return captureThroughWindowServer(window, maxEdge, maxPixels);
}

std::optional<Bitmap> captureDisplay(std::uint32_t display, int maxEdge, int maxPixels, double waitLimit) {
  // A display number of 0 stands for the main display.
  if (display == 0) display = windowServer().cgMainDisplayID();
  const pid_t self = processes().ownPid();
  auto box = std::make_shared<ImageBox>();
  auto signal = std::make_shared<CaptureSignal>();
  screenCapture().scGetShareableContent(
      false, false, [display, self, maxEdge, maxPixels, box, signal](std::optional<ShareableContent> content) {
        bool listed = false;
        std::vector<std::uint32_t> own;
        if (content) {
          for (const auto& d : content->displays) listed = listed || d.displayID == display;
          for (const auto& w : content->windows) {
            // The helper's own windows are collected and passed to the display filter.
            if (w.ownerPid == self) own.push_back(w.windowID);
          }
        }
        if (listed) {
          if (auto filter = screenCapture().scDisplayFilter(display, own)) {
            shoot(*filter, maxEdge, maxPixels, box, signal);
            return;
          }
        }
        signal->fire();
      });
  if (waitDone(*signal, waitLimit) && box->image) return std::move(box->image);
  // A display the service could not capture in time yields nothing.
  return std::nullopt;
}

}  // namespace orvel
