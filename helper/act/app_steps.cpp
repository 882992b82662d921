#include <algorithm>

#include "act/step_dispatch.h"
#include "input/event_route.h"
#include "job/job.h"
#include "platform/accessibility.h"
#include "platform/ax_names.h"
#include "platform/clocks.h"
#include "platform/workspace.h"

namespace orvel {
namespace {

constexpr double kShortestWait = 0.1;  // seconds
constexpr double kLongestWait = 10;
constexpr int kWaitPollMs = 50;
constexpr int kActiveWaits = 10;
constexpr int kActiveWaitMs = 50;

bool isActive(pid_t pid) {
  auto app = workspace().runningApplication(pid);
  return app && app->active;
}

// Checks whether the application reports itself active, waiting kActiveWaitMs between checks, at
// most kActiveWaits times.
bool waitUntilActive(pid_t pid) {
  for (int waits = 0;; ++waits) {
    if (isActive(pid)) return true;
    if (waits == kActiveWaits) return false;
    pauseMs(kActiveWaitMs);
  }
}

}  // namespace

bool doWait(const Step& step, ErrorValue& err) {
  double seconds = std::clamp(step.seconds.value_or(1), kShortestWait, kLongestWait);
  double end = clocks().mediaTime() + seconds;
  for (;;) {
    if (auto reason = jobInterrupt()) {
      err = uiFail(*reason, "stopped while waiting");
      return false;
    }
    double left = end - clocks().mediaTime();
    if (left <= 0) return true;
    pauseMs(std::max(1, std::min(kWaitPollMs, static_cast<int>(left * 1000 + 0.999))));
  }
}

bool doActivate(ActContext& ctx, ErrorValue& err) {
  pid_t pid = ctx.app.pid;
  workspace().activateApplication(pid, true);
  if (waitUntilActive(pid)) return true;
  accessibility().axSetAttributeValue(accessibility().axCreateApplication(pid), kAXFrontmostAttribute,
                                      Value::boolean(true));
  if (waitUntilActive(pid)) return true;
  err = uiFail("internal", "The app didn't come to the front");
  return false;
}

void doQuit(ActContext& ctx) { workspace().terminateApplication(ctx.app.pid); }

}  // namespace orvel
