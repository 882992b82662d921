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
// configuration asks for; the service scales the pixels it read when that size differs.
#include <utility>

#include "platform/drawing.h"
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

// The image at width x height pixels, by the drawing module's bilinear passes: halving each side
// while it is at least twice its target, so every source pixel counts (one pass over more than a
// factor of two would skip pixels and alias text), then one pass for the rest.
std::optional<Bitmap> resized(Bitmap image, std::size_t width, std::size_t height) {
  if (image.width == width && image.height == height) return image;
  const Drawing* pictures = drawing();
  if (!pictures) return std::nullopt;
  for (;;) {
    std::size_t w = image.width >= 2 * width ? image.width / 2 : image.width;
    std::size_t h = image.height >= 2 * height ? image.height / 2 : image.height;
    if (w == image.width && h == image.height) break;
    auto halved = pictures->scaleBilinear(image, w, h);
    if (!halved) return std::nullopt;
    image = std::move(*halved);
  }
  if (image.width == width && image.height == height) return image;
  return pictures->scaleBilinear(image, width, height);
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
    image = x_->captureWindow(filter.windowID);
  } else if (auto display = displayWithId(*x_, filter.displayID)) {
    image = x_->captureRoot(display->bounds);
  }
  if (image) image = resized(std::move(*image), config.width, config.height);
  done(std::move(image));
}

}  // namespace orvel::linux_desktop
