// The screen capture service: what may be captured, and one image of a window or a display.
//
// Contract:
// - Threads: the calls may be made from any thread, but the completions (`done`) may run on
//   another thread, before or after the call returns; a caller that waits for one must hand the
//   result over under its own lock. Each completion runs exactly once.
// - Failure: a capture that cannot be made (no permission, a window that is gone, a system
//   without the service) completes with nullopt; the filter makers answer nullopt when the
//   window or display is not shareable.
// - Ownership: the content lists, filters and bitmaps passed to completions are the receiver's.
// - Sizes: `contentRect` is the captured content's rectangle in points; its size times
//   `pointPixelScale` (pixels per point) is the full-resolution image size. The configuration
//   asks for the image size in pixels; the bitmap comes in bitmap.h's format.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/bitmap.h"
#include "platform/value.h"

namespace orvel {

struct ShareableWindow {
  std::uint32_t windowID = 0;
  pid_t ownerPid = 0;
};
struct ShareableDisplay {
  std::uint32_t displayID = 0;
};
struct ShareableContent {
  std::vector<ShareableWindow> windows;
  std::vector<ShareableDisplay> displays;
};

// What one capture shows: one window alone, or a display without some windows.
struct ContentFilter {
  bool singleWindow = true;
  std::uint32_t windowID = 0;
  std::uint32_t displayID = 0;
  std::vector<std::uint32_t> excludedWindows;
  double pointPixelScale = 0;
  Rect contentRect;
};

// The size of the image asked for, in pixels.
struct CaptureConfig {
  std::size_t width = 1;
  std::size_t height = 1;
  bool showsCursor = false;
  bool ignoreShadowsSingleWindow = true;
};

class ScreenCapture {
 public:
  virtual void scGetShareableContent(bool excludeDesktopWindows, bool onScreenWindowsOnly,
                                     std::function<void(std::optional<ShareableContent>)> done) = 0;
  virtual std::optional<ContentFilter> scWindowFilter(std::uint32_t windowID) = 0;
  virtual std::optional<ContentFilter> scDisplayFilter(std::uint32_t displayID,
                                                       const std::vector<std::uint32_t>& excluded) = 0;
  virtual void scCaptureImage(const ContentFilter& filter, const CaptureConfig& config,
                              std::function<void(std::optional<Bitmap>)> done) = 0;

 protected:
  // The installed platform owns its facilities; nobody deletes one through this interface.
  virtual ~ScreenCapture() = default;
};

// The installed backend's screen capture service.
ScreenCapture& screenCapture();

}  // namespace orvel
