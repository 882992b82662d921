#include "platform/linux/atspi_windows.h"

#include <atspi/atspi-constants.h>

#include <cmath>

namespace orvel::linux_desktop {
namespace {

bool near(const Rect& a, const Rect& b) {
  return std::fabs(a.x - b.x) <= kWindowMatchTolerance && std::fabs(a.y - b.y) <= kWindowMatchTolerance &&
         std::fabs(a.width - b.width) <= kWindowMatchTolerance &&
         std::fabs(a.height - b.height) <= kWindowMatchTolerance;
}

// How well an AT-SPI window fits a listed window: 0 not at all; the frame (or the client area,
// when the window manager draws the title bar) counts most, a title that agrees breaks ties, and
// the title alone matches a window whose frame AT-SPI does not give.
int fit(const AtspiWindow& w, const XClientWindow& c) {
  bool sameTitle = !w.name.empty() && w.name == c.title;
  if (w.extents && (near(*w.extents, c.frame) || near(*w.extents, c.client))) return sameTitle ? 3 : 2;
  return sameTitle ? 1 : 0;
}

}  // namespace

AppWindows matchWindows(pid_t pid, const std::vector<AtspiWindow>& atspi, const std::vector<XClientWindow>& clients,
                        std::optional<std::uint32_t> activeWindow) {
  AppWindows result;
  bool listed = false;
  for (const XClientWindow& client : clients) listed = listed || client.pid == pid;
  if (!listed) {
    // Without the window list: the windows AT-SPI shows, the active one focused.
    for (const AtspiWindow& w : atspi) {
      bool minimized = hasState(w.states, ATSPI_STATE_ICONIFIED);
      std::optional<std::int32_t> x, y;
      if (w.extents) {
        x = static_cast<std::int32_t>(w.extents->x);
        y = static_cast<std::int32_t>(w.extents->y);
      }
      if (!minimized && !isDrawn(w.states, x, y)) continue;
      result.windows.push_back({w.path, w.extents, std::string(), minimized});
      if (hasState(w.states, ATSPI_STATE_ACTIVE)) {
        result.focused = w.path;
        result.frontmost = true;
      }
    }
    for (const WindowFacts& w : result.windows) {
      if (result.focused.empty() && !w.minimized) result.focused = w.path;
    }
    return result;
  }
  std::vector<bool> used(atspi.size(), false);
  for (const XClientWindow& client : clients) {
    if (client.pid != pid || client.layer != 0) continue;
    int best = 0;
    std::size_t bestIndex = 0;
    for (std::size_t i = 0; i < atspi.size(); ++i) {
      if (used[i]) continue;
      int score = fit(atspi[i], client);
      if (score > best) {
        best = score;
        bestIndex = i;
      }
    }
    if (best == 0) continue;
    used[bestIndex] = true;
    result.windows.push_back({atspi[bestIndex].path, client.frame, client.title, client.minimized});
    bool active = activeWindow && *activeWindow == client.window;
    if (active) {
      result.focused = atspi[bestIndex].path;
      result.frontmost = true;
    }
  }
  // The application's front window that is not minimized is its focused one when none is active.
  for (const WindowFacts& w : result.windows) {
    if (result.focused.empty() && !w.minimized) result.focused = w.path;
  }
  return result;
}

}  // namespace orvel::linux_desktop
