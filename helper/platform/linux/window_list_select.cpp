/*
 * Turns the X session's client windows, already front to back, into window-server records, keeping
 * their order. Each option flag is read once into a boolean, the relative window's index is found,
 * and then one pass filters the windows and converts each survivor with recordOf.
 */
#include "platform/linux/window_list_select.h"

namespace orvel::linux_desktop {
namespace {

WindowRecord recordOf(const XClientWindow& w) {
  WindowRecord r;
  r.number = w.window;
  // Owner pid and owner name are set only when known (a positive pid, a non-empty class);
  // otherwise they stay unset.
  if (w.pid > 0) r.ownerPid = w.pid;
  if (!w.wmClass.empty()) r.ownerName = w.wmClass;
  r.layer = w.layer;
  r.bounds = w.frame;
  r.alpha = 1.0;  // without a compositor every window is drawn opaque
  r.name = Value::string(w.title);
  r.onScreen = w.viewable && !w.minimized;
  return r;
}

}  // namespace

std::vector<WindowRecord> selectWindows(const std::vector<XClientWindow>& windows, std::uint32_t options,
                                        std::uint32_t relativeTo) {
  const bool above = options & kWindowListOnScreenAboveWindow;
  const bool below = options & kWindowListOnScreenBelowWindow;
  const bool including = options & kWindowListIncludingWindow;
  // Asking for windows above or below another implies on-screen only.
  const bool onScreenOnly = (options & kWindowListOnScreenOnly) || above || below;
  const bool noDesktop = options & kWindowListExcludeDesktopElements;
  const bool alone = including && !above && !below;  // that one window, whatever else is asked

  // windows.size() means "not found"; if the id repeats, the last match wins.
  std::size_t relative = windows.size();
  for (std::size_t i = 0; i < windows.size(); ++i) {
    if (windows[i].window == relativeTo) relative = i;
  }
  // Relative to a window that is not there: nothing (above or below "no window" is everything).
  if ((above || below || alone) && relative == windows.size() && (relativeTo != 0 || alone)) return {};

  std::vector<WindowRecord> records;
  for (std::size_t i = 0; i < windows.size(); ++i) {
    const XClientWindow& w = windows[i];
    if (alone) {
      if (i != relative) continue;
    } else {
      if (onScreenOnly && !(w.viewable && !w.minimized)) continue;
      // With A, B, C and relativeTo B (index 1), "above" keeps A, and also B when including;
      // relativeTo 0 skips this filter and keeps every on-screen window.
      if (above && relativeTo && !(i < relative || (including && i == relative))) continue;
      if (below && relativeTo && !(i > relative || (including && i == relative))) continue;
    }
    // A negative layer marks the desktop's own windows.
    if (noDesktop && w.layer < 0) continue;
    records.push_back(recordOf(w));
  }
  return records;
}

}  // namespace orvel::linux_desktop
