#include "act/targeting.h"

#include "apps/guards.h"
#include "input/event_route.h"
#include "input/post_mouse.h"
#include "input/user_idle.h"
#include "platform/accessibility.h"
#include "platform/ax_names.h"
#include "platform/clocks.h"
#include "platform/text.h"
#include "platform/workspace.h"

namespace orvel {
namespace {

constexpr double kUserPauseWait = 5.0;  // seconds real input waits for the user to pause
constexpr int kActivationWaitMs = 250;
constexpr int kFocusChecks = 10;
constexpr int kFocusCheckMs = 50;

bool hasFocus(pid_t pid) { return focusedAppPid() == pid; }

// Checks up to kFocusChecks times, kFocusCheckMs apart, whether the application took the focus.
bool waitForFocus(pid_t pid) {
  for (int check = 0; check < kFocusChecks; ++check) {
    if (check > 0) pauseMs(kFocusCheckMs);
    if (hasFocus(pid)) return true;
  }
  return false;
}

}  // namespace

bool prepareReal(ActContext& ctx, ErrorValue& err) {
  if (auto reason = waitForIdleUser(kUserPauseWait)) {
    err = userBusyError(*reason, "The user is using the pointer or keyboard; nothing was done; try again shortly");
    return false;
  }
  if (!ctx.realUsed) {
    // What the end of the run puts back: saved once, before the first real input changes it.
    ctx.realUsed = true;
    ctx.frontBeforeReal = focusedAppPid();
    ctx.pointerBeforeReal = pointerLocation();
    ctx.realSince = clocks().absoluteTime();
  }
  pid_t pid = ctx.app.pid;
  if (!hasFocus(pid)) {
    workspace().activateApplication(pid, true);
    pauseMs(kActivationWaitMs);
    if (!waitForFocus(pid)) {
      // Some applications ignore activation by another process but accept it through accessibility.
      accessibility().axSetAttributeValue(accessibility().axCreateApplication(pid), kAXFrontmostAttribute,
                                          Value::boolean(true));
      waitForFocus(pid);
    }
  }
  if (ElementRef window = runWindow(ctx)) accessibility().axPerformAction(window, kAXRaiseAction);
  if (hasFocus(pid)) return true;
  if (isOrvelPid(focusedAppPid())) {
    err = notAllowedError();
    return false;
  }
  std::string name = ctx.app.localizedName && !ctx.app.localizedName->empty() ? validUtf8(*ctx.app.localizedName)
                                                                              : "The app";
  err = uiFail("internal", name + " didn't come to the front, so nothing was sent");
  return false;
}

}  // namespace orvel
