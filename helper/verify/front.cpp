#include "verify/front.h"

#include "act/targeting.h"
#include "apps/guards.h"
#include "input/event_route.h"
#include "input/user_idle.h"
#include "platform/accessibility.h"
#include "platform/ax_names.h"
#include "platform/clocks.h"
#include "platform/workspace.h"

namespace orvel {

namespace {

constexpr int kFocusChecks = 10;
constexpr int kFocusCheckMs = 30;

// Whether the process has the keyboard focus: now, or after one of up to ten short waits.
bool waitForFocus(pid_t pid) {
  if (focusedAppPid() == pid) return true;
  for (int i = 0; i < kFocusChecks; ++i) {
    pauseMs(kFocusCheckMs);
    if (focusedAppPid() == pid) return true;
  }
  return false;
}

}  // namespace

FrontMark frontBegin() { return FrontMark{focusedAppPid(), clocks().absoluteTime()}; }

bool frontEnd(const ActContext& ctx, const FrontMark& mark) {
  const pid_t p = mark.pid;
  const pid_t actedOn = eventTarget(ctx);
  // The focus goes back only when the acted-on application took it from p and the user touched
  // nothing meanwhile: then the step, not the user, moved it.
  if (p == 0 || p == actedOn) return false;
  if (focusedAppPid() != actedOn) return false;
  if (userInputWithin(clocks().absoluteTime() - mark.time)) return false;

  std::optional<RunningApp> app = workspace().runningApplication(p);
  if (!app || app->terminated || isOrvelPid(p)) return false;

  workspace().activateApplication(p, false);
  if (waitForFocus(p)) return true;
  accessibility().axSetAttributeValue(accessibility().axCreateApplication(p), kAXFrontmostAttribute,
                                      Value::boolean(true));
  waitForFocus(p);
  return focusedAppPid() == p;
}

}  // namespace orvel
