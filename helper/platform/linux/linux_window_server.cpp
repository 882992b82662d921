// The window server of the Linux desktop: the window list from the X session (the window
// manager's clients and the pop-ups on screen, front to back) and the displays from RandR, one
// point per pixel.
#include "platform/linux/linux_platform.h"
#include "platform/linux/window_list_select.h"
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

std::optional<std::vector<WindowRecord>> LinuxPlatform::cgWindowListCopyWindowInfo(std::uint32_t options,
                                                                                   std::uint32_t relativeTo) {
  return selectWindows(x_->clientsFrontToBack(), options, relativeTo);
}

std::optional<std::vector<std::uint32_t>> LinuxPlatform::cgGetActiveDisplayList(std::uint32_t maxDisplays) {
  std::vector<std::uint32_t> ids;
  for (const XDisplay& d : x_->displays()) {
    if (ids.size() < maxDisplays) ids.push_back(d.id);
  }
  return ids;
}

std::optional<std::vector<std::uint32_t>> LinuxPlatform::cgGetDisplaysWithPoint(Point point,
                                                                                std::uint32_t maxDisplays) {
  std::vector<std::uint32_t> ids;
  for (const XDisplay& d : x_->displays()) {
    if (d.bounds.contains(point) && ids.size() < maxDisplays) ids.push_back(d.id);
  }
  return ids;
}

// The primary monitor, which x_session.h lists first.
std::uint32_t LinuxPlatform::cgMainDisplayID() {
  auto displays = x_->displays();
  return displays.empty() ? 0 : displays.front().id;
}

Rect LinuxPlatform::cgDisplayBounds(std::uint32_t display) {
  auto d = displayWithId(*x_, display);
  return d ? d->bounds : Rect{};
}

std::optional<DisplayMode> LinuxPlatform::cgDisplayCopyDisplayMode(std::uint32_t display) {
  auto d = displayWithId(*x_, display);
  if (!d) return std::nullopt;
  return DisplayMode{static_cast<std::size_t>(d->bounds.width), static_cast<std::size_t>(d->bounds.height)};
}

Point LinuxPlatform::cgPointerLocation() { return x_->pointer(); }

}  // namespace orvel::linux_desktop
