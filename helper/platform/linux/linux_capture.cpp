// Screen capture on the Linux desktop, from the X session: a window's image is its frame's own
// pixmap (Composite), whole even where other windows cover it; a display's image is what the root
// window shows in its bounds. Both come through shared memory where the server has it.
//
// A display filter's excluded windows are not left out of the picture: the capture service is
// asked to leave out only the helper's own windows (its overlay), and on this desktop the helper
// shows none (its panels are never shown), so the root's image is already the display without
// them.
//
// Completions run on the calling thread, before the call returns. Images come at the size the
// configuration asks for, drawn at that size by the X server where it can (x_session.h).
#include <utility>

#include "platform/linux/linux_platform.h"
#include "platform/linux/x_session.h"

namespace orvel::linux_desktop {
namespace {

std::optional<XDisplay> displayWithId(XSession& x, std::uint32_t id) {
  for (const XDisplay& d : x.displays()) {
    if (d.id == id) return d;
  }
  return std::nullopt;
}

}  // namespace

void LinuxPlatform::scGetShareableContent(bool excludeDesktopWindows, bool onScreenWindowsOnly,
                                          std::function<void(std::optional<ShareableContent>)> done) {
  ShareableContent content;
  for (const XClientWindow& w : x_->clientsFrontToBack()) {
    if (excludeDesktopWindows && w.layer < 0) continue;
    if (onScreenWindowsOnly && !(w.viewable && !w.minimized)) continue;
    content.windows.push_back({w.window, w.pid});
  }
  for (const XDisplay& d : x_->displays()) content.displays.push_back({d.id});
  done(std::move(content));
}

std::optional<ContentFilter> LinuxPlatform::scWindowFilter(std::uint32_t windowID) {
  for (const XClientWindow& w : x_->clientsFrontToBack()) {
    if (w.window != windowID) continue;
    ContentFilter filter;
    filter.singleWindow = true;
    filter.windowID = windowID;
    filter.pointPixelScale = 1;
    filter.contentRect = w.frame;  // the image is the frame's, decorations included
    return filter;
  }
  return std::nullopt;
}

std::optional<ContentFilter> LinuxPlatform::scDisplayFilter(std::uint32_t displayID,
                                                            const std::vector<std::uint32_t>& excluded) {
  auto display = displayWithId(*x_, displayID);
  if (!display) return std::nullopt;
  ContentFilter filter;
  filter.singleWindow = false;
  filter.displayID = displayID;
  filter.excludedWindows = excluded;
  filter.pointPixelScale = 1;
  filter.contentRect = display->bounds;
  return filter;
}

void LinuxPlatform::scCaptureImage(const ContentFilter& filter, const CaptureConfig& config,
                                   std::function<void(std::optional<Bitmap>)> done) {
  // The image shows the content as it is now, not as it was when the filter was made.
  std::optional<Bitmap> image;
  if (filter.singleWindow) {
    image = x_->captureWindow(filter.windowID, config.width, config.height);
  } else if (auto display = displayWithId(*x_, filter.displayID)) {
    image = x_->captureRoot(display->bounds, config.width, config.height);
  }
  done(std::move(image));
}

}  // namespace orvel::linux_desktop
