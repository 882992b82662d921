// The window server: the list of windows, front to back, and the displays.
//
// Contract: any thread; calls ask the window server (not other applications) and return at once
// with what it knows at that moment. Results are owned by the caller. Coordinates: window bounds
// and display bounds are global screen points, origin at the top-left corner of the main display,
// y downwards (the space of accessibility frames).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/value.h"

namespace orvel {

// Options of the window list, as the window server numbers them.
inline constexpr std::uint32_t kWindowListAll = 0;
inline constexpr std::uint32_t kWindowListOnScreenOnly = 1;
inline constexpr std::uint32_t kWindowListOnScreenAboveWindow = 2;
inline constexpr std::uint32_t kWindowListOnScreenBelowWindow = 4;
inline constexpr std::uint32_t kWindowListIncludingWindow = 8;
inline constexpr std::uint32_t kWindowListExcludeDesktopElements = 16;

// One entry of the window list. Each key may be missing; `bounds` is absent when the bounds
// dictionary does not parse; `name` keeps whatever type the entry holds.
struct WindowRecord {
  std::optional<std::uint32_t> number;
  std::optional<pid_t> ownerPid;
  std::optional<std::string> ownerName;
  std::optional<long> layer;
  std::optional<Rect> bounds;
  std::optional<double> alpha;
  Value name;
  bool onScreen = false;
};

struct DisplayMode {
  std::size_t pixelWidth = 0;
  std::size_t pixelHeight = 0;
};

class WindowServer {
 public:
  // The window list for the options (kWindowList…), relative to a window number (0 for none);
  // nullopt when the window server gives no list.
  virtual std::optional<std::vector<WindowRecord>> cgWindowListCopyWindowInfo(std::uint32_t options,
                                                                              std::uint32_t relativeTo) = 0;
  virtual std::optional<std::vector<std::uint32_t>> cgGetActiveDisplayList(std::uint32_t maxDisplays) = 0;
  virtual std::optional<std::vector<std::uint32_t>> cgGetDisplaysWithPoint(Point point,
                                                                           std::uint32_t maxDisplays) = 0;
  virtual std::uint32_t cgMainDisplayID() = 0;
  virtual Rect cgDisplayBounds(std::uint32_t display) = 0;
  virtual std::optional<DisplayMode> cgDisplayCopyDisplayMode(std::uint32_t display) = 0;

 protected:
  // The installed platform owns its facilities; nobody deletes one through this interface.
  virtual ~WindowServer() = default;
};

// The installed backend's window server.
WindowServer& windowServer();

}  // namespace orvel
