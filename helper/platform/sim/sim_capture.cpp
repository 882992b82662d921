// The simulated desktop's screen capture: the capture service (shareable content, filters, one
// image) and the window server's own window capture, both drawn by sim_render.
//
// The service's completions run on a short-lived thread of their own, after the call has
// returned or while it returns, as the system's do; the image is drawn on the calling thread
// under the desktop's lock, so the completion thread touches nothing but its result. Each
// display's last capture is kept (displayFrames_, under the same lock) and answered again while
// nothing it shows has changed.
#include <thread>

#include "platform/sim/sim_platform.h"
#include "platform/sim/sim_render.h"

namespace orvel::sim {
namespace {

template <typename T>
void deliver(std::function<void(std::optional<T>)> done, std::optional<T> result) {
  std::thread([done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); }).detach();
}

const SimDisplay* displayWithId(const Desktop& d, std::uint32_t id) {
  for (const auto& display : d.displays) {
    if (display.id == id) return &display;
  }
  return nullptr;
}

// The display a window is on: the one holding its centre, else the main display.
const SimDisplay* displayOf(const Desktop& d, Rect bounds) {
  const SimDisplay* main = nullptr;
  for (const auto& display : d.displays) {
    if (display.bounds.contains(bounds.center())) return &display;
    if (display.main) main = &display;
  }
  return main ? main : (d.displays.empty() ? nullptr : &d.displays.front());
}

double windowScale(const Desktop& d, Rect bounds) {
  const SimDisplay* display = displayOf(d, bounds);
  return display ? displayScale(*display) : 1;
}

}  // namespace

void SimPlatform::scGetShareableContent(bool excludeDesktopWindows, bool onScreenWindowsOnly,
                                        std::function<void(std::optional<ShareableContent>)> done) {
  std::unique_lock<std::mutex> lock(simLock_);
  const sim::SystemFacts& facts = desktop_.system;
  if (facts.captureService == "neverAnswers") return;  // the completion is dropped unrun
  if (facts.captureService == "fails" || !facts.screenRecording) {
    lock.unlock();
    deliver<ShareableContent>(std::move(done), std::nullopt);
    return;
  }
  ShareableContent content;
  for (const auto& w : desktop_.windows) {
    if (!w.shareable || (onScreenWindowsOnly && !w.onScreen) || (excludeDesktopWindows && w.layer < 0)) continue;
    content.windows.push_back({w.number, w.owner});
  }
  for (const auto& d : desktop_.displays) content.displays.push_back({d.id});
  lock.unlock();
  deliver<ShareableContent>(std::move(done), std::move(content));
}

std::optional<ContentFilter> SimPlatform::scWindowFilter(std::uint32_t windowID) {
  std::lock_guard<std::mutex> lock(simLock_);
  const SimWindow* w = desktop_.window(windowID);
  if (!w || !w->shareable || !w->bounds) return std::nullopt;
  ContentFilter filter;
  filter.singleWindow = true;
  filter.windowID = windowID;
  filter.pointPixelScale = windowScale(desktop_, *w->bounds);
  filter.contentRect = *w->bounds;
  return filter;
}

std::optional<ContentFilter> SimPlatform::scDisplayFilter(std::uint32_t displayID,
                                                          const std::vector<std::uint32_t>& excluded) {
  std::lock_guard<std::mutex> lock(simLock_);
  const SimDisplay* display = displayWithId(desktop_, displayID);
  if (!display) return std::nullopt;
  ContentFilter filter;
  filter.singleWindow = false;
  filter.displayID = displayID;
  filter.excludedWindows = excluded;
  filter.pointPixelScale = displayScale(*display);
  filter.contentRect = display->bounds;
  return filter;
}

void SimPlatform::scCaptureImage(const ContentFilter& filter, const CaptureConfig& config,
                                 std::function<void(std::optional<Bitmap>)> done) {
  std::unique_lock<std::mutex> lock(simLock_);
  const sim::SystemFacts& facts = desktop_.system;
  if (facts.captureService == "neverAnswers") return;
  std::optional<Bitmap> image;
  if (facts.captureService == "answers" && facts.screenRecording) {
    // The image shows the content as it is now, not as it was when the filter was made.
    if (filter.singleWindow) {
      const SimWindow* w = desktop_.window(filter.windowID);
      if (w && w->shareable) image = renderWindow(desktop_, *w, config.width, config.height);
    } else if (const SimDisplay* display = displayWithId(desktop_, filter.displayID)) {
      image = renderArea(desktop_, display->bounds, filter.excludedWindows, config.width, config.height, false,
                         &displayFrames_[display->id]);
    }
  }
  lock.unlock();
  deliver<Bitmap>(std::move(done), std::move(image));
}

std::vector<Bitmap> SimPlatform::slsHWCaptureWindowList(int, const std::vector<std::uint32_t>& windows,
                                                        std::uint32_t) {
  std::lock_guard<std::mutex> lock(simLock_);
  std::vector<Bitmap> images;
  for (std::uint32_t number : windows) {
    const SimWindow* w = desktop_.window(number);
    if (!w || !w->bounds) continue;
    double scale = windowScale(desktop_, *w->bounds);
    auto image = renderWindow(desktop_, *w, pixelsFor(w->bounds->width, scale), pixelsFor(w->bounds->height, scale));
    if (image) images.push_back(std::move(*image));
  }
  return images;
}

}  // namespace orvel::sim
