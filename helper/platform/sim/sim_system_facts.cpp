// The simulated desktop's system facts and clocks: what the scene's system section says, and the
// clocks the helper's deadlines and snapshot ages run on.
#include <algorithm>
#include <chrono>

#include "platform/sim/sim_platform.h"

namespace orvel::sim {

DesktopFacts SimPlatform::desktopFacts() { return {"sim", true, true, true}; }
OSVersion SimPlatform::osVersion() { return withDesktop([](Desktop& d) { return d.system.os; }); }
bool SimPlatform::axIsProcessTrusted() { return withDesktop([](Desktop& d) { return d.system.accessibility; }); }
bool SimPlatform::cgPreflightScreenCaptureAccess() {
  return withDesktop([](Desktop& d) { return d.system.screenRecording; });
}
std::optional<ValueDict> SimPlatform::cgSessionCopyCurrentDictionary() {
  return withDesktop([](Desktop& d) { return d.system.session; });
}
double SimPlatform::cgSecondsSinceLastInputEvent() {
  double now = absoluteTime();
  return withDesktop([now](Desktop& d) {
    // A user who keeps typing or moving the pointer gives input at every moment until they stop.
    double last = now < d.system.userBusyUntil ? now : std::max(d.system.lastInputTime, d.system.userBusyUntil);
    return std::max(0.0, now - last);
  });
}

std::optional<int> SimPlatform::aeDeterminePermissionToAutomateTarget(const std::string& bundleId, bool) {
  if (bundleId.empty()) return std::nullopt;  // no target descriptor for an empty identifier
  double now = absoluteTime();
  return withDesktop([&](Desktop& d) -> std::optional<int> {
    bool running = false;
    for (auto& app : d.apps) {
      running = running || (app.info.bundleIdentifier == bundleId && !app.info.terminated && app.listedAt <= now);
    }
    if (!running) return kAEProcessNotFound;
    auto state = d.system.automation.find(bundleId);
    if (state == d.system.automation.end() || state->second == "undetermined") return kAEEventWouldRequireUserConsent;
    return state->second == "granted" ? kAENoError : kAEEventNotPermitted;
  });
}

// The wall clock can be moved (system fact wallClockOffset); the monotonic clocks below cannot.
// Takes simLock_: never call it from inside withDesktop.
double SimPlatform::absoluteTime() {
  double offset = withDesktop([](Desktop& d) { return d.system.wallClockOffset; });
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() + offset;
}
std::uint64_t SimPlatform::uptimeNanoseconds() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}
double SimPlatform::mediaTime() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace orvel::sim
