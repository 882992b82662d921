#include "ax/readers.h"
#include "input/event_route.h"
#include "job/job.h"
#include "platform/ax_names.h"
#include "platform/clocks.h"
#include "platform/run_loop.h"
#include "verify/change_watch.h"

namespace orvel {

namespace {

// Whether the watched element lies in a web page that says it is still loading: the element
// itself or one of its ancestors is the first web area found, and that reports itself busy. A
// page load changes nothing the fingerprint sees until the page appears, so the watch waits for it.
bool inBusyWebPage(const Watch& watch) {
  ElementRef element = watch.target ? watch.target : axElementAttribute(watch.app, kAXFocusedUIElementAttribute);
  for (int examined = 0; element && examined < kWatchWebAncestors; ++examined) {
    std::optional<std::string> role = axRole(element);
    if (role && *role == kAXWebAreaRole) {
      Value busy = axAttribute(element, kAXElementBusyAttribute);
      return busy.kind() == Value::Kind::Boolean && busy.truthy();
    }
    element = axElementAttribute(element, kAXParentAttribute);
  }
  return false;
}

// Lets the thread's event loop deliver the observer's notifications for one poll's time.
void runOnePoll() {
  if (RunLoop::current()->runFor(kWatchPollSeconds) == RunLoop::RunResult::Finished) {
    pauseMs(static_cast<int>(kWatchPollSeconds * 1000));
  }
}

}  // namespace

bool watchSettle(Watch& watch) {
  if (jobInterrupt()) return false;
  const double start = clocks().mediaTime();
  int lastCount = watch.notifications;
  std::optional<std::string> last = watch.fingerprint;
  bool changed = false;
  bool active = false;
  int quiet = 0;
  for (;;) {
    runOnePoll();
    std::optional<std::string> now = fingerprint(watch);
    int count = watch.notifications;
    bool moved = count != lastCount;
    if (!moved && now && last) moved = *now != *last;
    if (now) {
      if (!changed) changed = watch.fingerprint && *now != *watch.fingerprint;
      last = now;
    }
    lastCount = count;
    active = active || changed || moved;
    double elapsed = clocks().mediaTime() - start;

    if (active) {
      quiet = moved ? 0 : quiet + 1;
      if (quiet >= kWatchQuietPolls || elapsed > kWatchLongest) return changed;
    } else if (elapsed >= kWatchShortest) {
      // Nothing moved for the shortest wait: give up, unless a page is still loading.
      if (elapsed >= kWatchLongest || !inBusyWebPage(watch)) return false;
    }
    if (jobInterrupt()) return changed;
  }
}

}  // namespace orvel
