// Placeholder: the window list and displays from EWMH and RandR are being built.
#include "platform/linux/linux_platform.h"
#include "platform/linux/x_session.h"

namespace orvel::linux_desktop {

std::optional<std::vector<WindowRecord>> LinuxPlatform::cgWindowListCopyWindowInfo(std::uint32_t, std::uint32_t) {
  return std::nullopt;
}
std::optional<std::vector<std::uint32_t>> LinuxPlatform::cgGetActiveDisplayList(std::uint32_t) { return std::nullopt; }
std::optional<std::vector<std::uint32_t>> LinuxPlatform::cgGetDisplaysWithPoint(Point, std::uint32_t) {
  return std::nullopt;
}
std::uint32_t LinuxPlatform::cgMainDisplayID() { return 0; }
Rect LinuxPlatform::cgDisplayBounds(std::uint32_t) { return {}; }
std::optional<DisplayMode> LinuxPlatform::cgDisplayCopyDisplayMode(std::uint32_t) { return std::nullopt; }
Point LinuxPlatform::cgPointerLocation() { return x_->pointer(); }

}  // namespace orvel::linux_desktop
