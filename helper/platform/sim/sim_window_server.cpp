// The simulated desktop's window server: the window list in drawing order and the displays.
#include <unistd.h>

#include "platform/sim/sim_platform.h"

namespace orvel::sim {

// Returns the windows in the order desktop_.windows holds them, filtered by the option bits;
// nullopt only when the scene marks the window list unavailable. The including bit on its own
// yields just the window numbered relativeTo. The above and below bits keep only windows before or
// after it in the list, and include it too when including is set. Any of the three on-screen bits
// also drops windows that are not on screen.
std::optional<std::vector<WindowRecord>> SimPlatform::cgWindowListCopyWindowInfo(std::uint32_t options,
                                                                                 std::uint32_t relativeTo) {
  std::lock_guard<std::mutex> lock(simLock_);
  if (!desktop_.system.windowListAvailable) return std::nullopt;
  bool onScreenOnly = options & (kWindowListOnScreenOnly | kWindowListOnScreenAboveWindow |
                                 kWindowListOnScreenBelowWindow);
  bool above = options & kWindowListOnScreenAboveWindow;
  bool below = options & kWindowListOnScreenBelowWindow;
  bool including = options & kWindowListIncludingWindow;
  bool noDesktop = options & kWindowListExcludeDesktopElements;
  // relativeIndex starts one past the end, which means no window matched; if several windows share
  // the number, the last one wins.
  std::size_t relativeIndex = desktop_.windows.size();
  for (std::size_t i = 0; i < desktop_.windows.size(); ++i) {
    if (desktop_.windows[i].number == relativeTo) relativeIndex = i;
  }
  // The relative window is not in the list. A nonzero relativeTo, or the including bit, gives an
  // empty list. relativeTo 0 with above or below falls through, and because the checks below need
  // a nonzero relativeTo, every on-screen window is listed.
  if ((above || below || (including && !above && !below)) && relativeIndex == desktop_.windows.size()) {
    if (relativeTo != 0 || including) return std::vector<WindowRecord>{};
  }
  std::vector<WindowRecord> records;
  for (std::size_t i = 0; i < desktop_.windows.size(); ++i) {
    const SimWindow& w = desktop_.windows[i];
    if (including && !above && !below) {
      if (i != relativeIndex) continue;
    } else {
      if (onScreenOnly && !w.onScreen) continue;
      if (above && relativeTo && !(i < relativeIndex || (including && i == relativeIndex))) continue;
      if (below && relativeTo && !(i > relativeIndex || (including && i == relativeIndex))) continue;
    }
    // Negative layers count as desktop elements and are dropped, even in the single-window case.
    if (noDesktop && w.layer < 0) continue;
    WindowRecord r;
    r.number = w.number;
    r.ownerPid = w.owner;
    r.layer = w.layer;
    r.bounds = w.bounds;
    r.alpha = w.alpha;
    r.onScreen = w.onScreen;
    const SimApp* app = desktop_.app(w.owner);
    // The window's own owner name wins; otherwise the owning app's localized name is used, or none
    // when no app has that pid.
    r.ownerName = w.ownerName ? w.ownerName : (app ? app->info.localizedName : std::nullopt);
    // Without Screen Recording the window server keeps other processes' window names to itself.
    if (desktop_.system.screenRecording || w.owner == getpid()) r.name = w.name;
    records.push_back(std::move(r));
  }
  return records;
}

// Ids come in scene order, cut off after maxDisplays; a maxDisplays of 0 gives an empty list, not
// nullopt.
std::optional<std::vector<std::uint32_t>> SimPlatform::cgGetActiveDisplayList(std::uint32_t maxDisplays) {
  std::lock_guard<std::mutex> lock(simLock_);
  std::vector<std::uint32_t> ids;
  for (auto& d : desktop_.displays) {
    if (ids.size() < maxDisplays) ids.push_back(d.id);
  }
  return ids;
}

std::optional<std::vector<std::uint32_t>> SimPlatform::cgGetDisplaysWithPoint(Point point,
                                                                              std::uint32_t maxDisplays) {
  std::lock_guard<std::mutex> lock(simLock_);
  std::vector<std::uint32_t> ids;
  for (auto& d : desktop_.displays) {
    // A point on two overlapping displays yields both ids, in scene order.
    if (d.bounds.contains(point) && ids.size() < maxDisplays) ids.push_back(d.id);
  }
  return ids;
}

// The first display marked main wins; 0 when no display is marked.
std::uint32_t SimPlatform::cgMainDisplayID() {
  std::lock_guard<std::mutex> lock(simLock_);
  for (auto& d : desktop_.displays) {
    if (d.main) return d.id;
  }
  return 0;
}

// An unknown display id gives a default-constructed Rect.
Rect SimPlatform::cgDisplayBounds(std::uint32_t display) {
  std::lock_guard<std::mutex> lock(simLock_);
  for (auto& d : desktop_.displays) {
    if (d.id == display) return d.bounds;
  }
  return Rect{};
}

// Only displays with a pixelWidth have a mode. The height is scaled by the same factor as the
// width: bounds 1440 by 900 with pixelWidth 2880 give scale 2 and a mode of 2880 by 1800. Bounds
// of zero width take scale 1.
std::optional<DisplayMode> SimPlatform::cgDisplayCopyDisplayMode(std::uint32_t display) {
  std::lock_guard<std::mutex> lock(simLock_);
  for (auto& d : desktop_.displays) {
    if (d.id == display && d.pixelWidth) {
      double scale = d.bounds.width > 0 ? static_cast<double>(*d.pixelWidth) / d.bounds.width : 1;
      return DisplayMode{*d.pixelWidth, static_cast<std::size_t>(d.bounds.height * scale)};
    }
  }
  return std::nullopt;
}

// Reads desktop_ without taking simLock_, unlike the calls above; returns the first main display's
// bounds or an empty Rect.
Rect SimPlatform::mainDisplayBounds() {
  for (auto& d : desktop_.displays) {
    if (d.main) return d.bounds;
  }
  return Rect{};
}

}  // namespace orvel::sim
