#include "input/user_idle.h"

#include <algorithm>
#include <cmath>

#include "input/event_route.h"
#include "job/job.h"
#include "platform/clocks.h"
#include "platform/system_facts.h"

namespace orvel {

namespace {

struct InputAges {
  double lastInput;  // seconds since any input on the device-level stream
  bool ownInput;     // that input was the helper's own event
};

InputAges inputAges() {
  double sinceInput = systemFacts().cgSecondsSinceLastInputEvent();
  double sinceOwn = clocks().absoluteTime() - lastOwnEvent();
  return {sinceInput, std::abs(sinceInput - sinceOwn) < 0.1};
}

}  // namespace

std::optional<std::string> waitForIdleUser(double maxWaitSeconds) {
  double start = clocks().mediaTime();
  double secondsLeft = jobSecondsLeft();
  if (auto reason = jobInterrupt()) return reason;
  double deadline = start + std::min(maxWaitSeconds, secondsLeft - 0.5);
  for (;;) {
    InputAges ages = inputAges();
    if (ages.lastInput >= 1.0 || ages.ownInput) return std::nullopt;
    if (clocks().mediaTime() >= deadline) return "user-active";
    pauseMs(250);
    if (auto reason = jobInterrupt()) return reason;
  }
}

bool userInputWithin(double seconds) {
  InputAges ages = inputAges();
  return ages.lastInput < seconds && !ages.ownInput;
}

ErrorValue userBusyError(const std::string& reason, const std::string& message) {
  if (reason == "user-active") return uiFail("user-active", message);
  return uiFail(reason, "stopped while waiting for the user to pause; nothing was sent");
}

}  // namespace orvel
