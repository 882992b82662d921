// Keeping a covered window drawn: its occlusion notifications are switched off while the helper
// reads it, and put back when the helper ends.
#include <map>
#include <mutex>
#include <vector>

#include "input/private_symbols.h"
#include "input/sky.h"
#include "job/end_process.h"
#include "platform/process_state.h"
#include "platform/processes.h"
#include "platform/sky_light.h"
#include "platform/window_server.h"

namespace orvel {
namespace {

// The pinned windows with their previous settings: this file's part of the process state
// (platform/process_state.h), which lives to the end of the process, so releaseAll finds it while
// the process ends.
struct PinnedWindows {
  // pinnedLock: guards the members below; held for a whole skyKeepVisible (window-list query
  // included), so two callers never pin the same window twice, and for a whole releaseAll.
  std::mutex pinnedLock;
  std::map<std::uint32_t, bool> previous;
  bool released = false;  // the process is ending: nothing more is pinned
};

PinnedWindows& pinned() { return processState().part<PinnedWindows>(); }

bool occlusionRoute() {
  const SpiSlots& slots = spi();
  return slots.has(kSpiMainConnectionID) && slots.has(kSpiEnableOcclusionNotifications);
}

// The bounds of the normal windows of other processes above `window`. The helper's own windows (the
// overlay) never count as covering: they do not stop the window from being seen.
std::vector<Rect> coveringRects(std::uint32_t window) {
  std::vector<Rect> covering;
  auto above =
      windowServer().cgWindowListCopyWindowInfo(kWindowListOnScreenAboveWindow | kWindowListExcludeDesktopElements,
                                                window);
  if (!above) return covering;
  pid_t own = processes().ownPid();
  for (const WindowRecord& w : *above) {
    if (w.layer == 0 && w.ownerPid != own && w.bounds) covering.push_back(*w.bounds);
  }
  return covering;
}

bool everySampleCovered(const Rect& bounds, const std::vector<Rect>& covering) {
  constexpr int kGrid = 16;
  for (int r = 0; r < kGrid; ++r) {
    for (int c = 0; c < kGrid; ++c) {
      Point p{bounds.x + (c + 0.5) * bounds.width / kGrid, bounds.y + (r + 0.5) * bounds.height / kGrid};
      bool hidden = false;
      for (const Rect& rect : covering) hidden = hidden || rect.contains(p);
      if (!hidden) return false;
    }
  }
  return true;
}

}  // namespace

int skyKeepVisible(std::uint32_t window, Rect bounds) {
  if (window == 0 || !occlusionRoute()) return kKeepVisibleUnavailable;
  // Registered before anything is pinned, so no window can be pinned without its release, and
  // outside pinnedLock, which is never held while another lock is taken.
  static std::once_flag registered;
  std::call_once(registered, [] { runAtProcessEnd(releaseAll); });

  PinnedWindows& p = pinned();
  std::lock_guard<std::mutex> lock(p.pinnedLock);
  if (p.released) return kKeepVisibleUnavailable;
  if (p.previous.count(window)) return kKeepVisiblePinned;
  if (bounds.width <= 0 || bounds.height <= 0) return kKeepVisibleCovered;
  if (everySampleCovered(bounds, coveringRects(window))) return kKeepVisibleCovered;
  SkyLight& sky = skyLight();
  bool previous = false;
  if (sky.slsPackagesEnableWindowOcclusionNotifications(sky.slsMainConnectionID(), window, false, &previous) != 0) {
    return kKeepVisibleUnavailable;
  }
  p.previous[window] = previous;
  return kKeepVisiblePinned;
}

void releaseAll() {
  bool route = occlusionRoute();
  PinnedWindows& p = pinned();
  std::lock_guard<std::mutex> lock(p.pinnedLock);
  p.released = true;
  if (route) {
    SkyLight& sky = skyLight();
    for (const auto& [window, previous] : p.previous) {
      sky.slsPackagesEnableWindowOcclusionNotifications(sky.slsMainConnectionID(), window, previous, nullptr);
    }
  }
  p.previous.clear();
}

}  // namespace orvel
