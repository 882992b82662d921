// An application's AT-SPI windows matched with the window manager's list: a window's frame is the
// list's frame, with the decorations whoever draws them (AT-SPI's own frame includes the title
// bar or not, depending on whether the application or the window manager draws it), its title
// the list's when the object has no name, its order the stacking order.
//
// Contract: a pure function; any thread.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/atspi_attributes.h"
#include "platform/linux/x_session.h"

namespace orvel::linux_desktop {

struct AtspiWindow {
  std::string path;
  std::string name;
  std::optional<Rect> extents;  // AT-SPI's frame in screen coordinates, when drawn
  StateSet states = 0;
};

// How far a frame may lie from the window list's and still be the same window.
inline constexpr double kWindowMatchTolerance = 8.0;

// `atspi`: the application's top-level windows in the application's order. `clients`: the window
// manager's list, front to back (when it lists no window of `pid`, AT-SPI's facts stand alone).
AppWindows matchWindows(pid_t pid, const std::vector<AtspiWindow>& atspi, const std::vector<XClientWindow>& clients,
                        std::optional<std::uint32_t> activeWindow);

}  // namespace orvel::linux_desktop
