// System facts and clocks of the Linux desktop. The session has no permissions to grant and no
// macOS version: the backend answers as a system where the helper may read and capture (version
// 14.0, the first on which the screenshot path exists; both permissions granted; a session on the
// console and unlocked). The user's idle time is not read yet: it answers 0, which only matters to
// acting.
#include <chrono>

#include "platform/linux/linux_platform.h"

namespace orvel::linux_desktop {

DesktopFacts LinuxPlatform::desktopFacts() { return {"linux", false, false, false}; }
OSVersion LinuxPlatform::osVersion() { return {14, 0, 0}; }
bool LinuxPlatform::axIsProcessTrusted() { return true; }
bool LinuxPlatform::cgPreflightScreenCaptureAccess() { return true; }
std::optional<ValueDict> LinuxPlatform::cgSessionCopyCurrentDictionary() {
  ValueDict session;
  session.emplace("kCGSSessionOnConsoleKey", Value::boolean(true));
  return session;
}
double LinuxPlatform::cgSecondsSinceLastInputEvent() { return 0; }
// There are no Apple Events: no application can be automated that way.
std::optional<int> LinuxPlatform::aeDeterminePermissionToAutomateTarget(const std::string& bundleId, bool) {
  if (bundleId.empty()) return std::nullopt;
  return kAETargetAddressNotPermitted;
}

double LinuxPlatform::absoluteTime() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}
std::uint64_t LinuxPlatform::uptimeNanoseconds() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}
double LinuxPlatform::mediaTime() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace orvel::linux_desktop
