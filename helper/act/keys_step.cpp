// The typing, key and paste steps: which route their input takes, and what is done around it.
//
// Without `real` the input goes to the application's process. In front, a type step's text goes
// into a native field through accessibility when it can; otherwise the step waits for the user to
// pause, gives the run's current field the focus again, sends events, waits for the field to show
// them, and gives the user's own focus back. In the background, the window server may give the
// window keyboard focus for the step, and command shortcuts are tried in the menu first. With
// `real` the application is brought forward and real keyboard input is used.
#include <cstdint>
#include <optional>
#include <string>

#include "act/deliver.h"
#include "act/focus_first.h"
#include "act/insert_text.h"
#include "act/keys_entry.h"
#include "act/site_focused.h"
#include "act/targeting.h"
#include "act/typed_wait.h"
#include "act/window_server_focus.h"
#include "apps/guards.h"
#include "apps/own_site.h"
#include "ax/readers.h"
#include "input/sky.h"
#include "input/user_idle.h"
#include "platform/workspace.h"

namespace orvel {
namespace {

constexpr double kTypingPauseWait = 15.0;  // seconds foreground input waits for the user to pause

// The run's window when it belongs to `pid`; else none and 0.
struct TargetWindow {
  ElementRef element;
  std::uint32_t number = 0;
};
TargetWindow runWindowOf(const ActContext& ctx, pid_t pid) {
  SnapshotRef s = windowSnap(ctx);
  if (!s || s->pid != pid) return {};
  return {s->window, s->windowNumber};
}

bool doKeysReal(const Step& step, const StepKeys& keys, ActContext& ctx, ErrorValue& err) {
  if (!prepareReal(ctx, err) || !focusFirst(step, ctx, true, err)) return false;
  pid_t front = focusedAppPid();
  if (siteFocused(front, runWindowOf(ctx, front).element)) {
    err = siteNotAllowedError();
    return false;
  }
  ctx.via = Via::Pointer;
  return deliver(step, keys, targetFor(ctx, true).target, false, ctx, err);
}

// The field a type step in front puts its text into through accessibility: the step's element, or
// without one the run's current field; none for a point step. Fails with locate's error when the
// step's element cannot be found (before anything is sent).
bool insertionField(const Step& step, ActContext& ctx, ElementRef& field, ErrorValue& err) {
  field = {};
  if (step.kind != StepKind::Type || step.target.xGiven) return true;
  if (!step.target.element) {
    field = ctx.typedElement;
    return true;
  }
  Located at;
  if (!locate(step.target, ctx, at, err)) return false;
  field = at.element;
  return true;
}

// A type step in front, into a native field: the text inserted through accessibility. Answers
// whether that settled the step (`ok` with `err`); otherwise the step goes on with events.
bool settledByInsertion(const Step& step, ActContext& ctx, bool& ok, ErrorValue& err) {
  ElementRef field;
  if (!insertionField(step, ctx, field, err)) {
    ok = false;
    return true;
  }
  if (!field || axInWebArea(field)) return false;
  if (!waitIfUserInElement(ctx, field, err)) {
    ok = false;
    return true;
  }
  switch (insertText(field, step.text)) {
    case Insertion::NotInserted: return false;
    case Insertion::Inserted:
      ctx.via = Via::Ax;
      ctx.typedElement = field;
      ok = true;
      return true;
    case Insertion::NoAnswer: break;
  }
  ctx.via = Via::Ax;
  err = uiFail("timeout", "The app didn't confirm the text went in, so it wasn't sent again; look to check");
  ok = false;
  return true;
}

// In front, before events go out: the user has paused, and the run's current field (for a step
// without a target of its own) has the focus again. `userFocus` gets what had the focus before.
bool readyForeground(const Step& step, ActContext& ctx, pid_t target, ElementRef& userFocus, ErrorValue& err) {
  if (auto reason = waitForIdleUser(kTypingPauseWait)) {
    err = userBusyError(*reason, "The user is typing in this app; try again when they pause");
    return false;
  }
  userFocus = focusedElement(target);
  if (ctx.typedElement && !step.target.element && !step.target.xGiven && !refocusAgent(target, ctx.typedElement)) {
    ctx.typedElement = {};
    err = uiFail("element-stale", "The field the previous step worked in is gone; look again");
    return false;
  }
  return true;
}

// In the background: a minimized window cannot take typing, nor a hidden application the window
// server's focus.
bool readyBackground(const TargetWindow& window, const RunningApp& target, bool windowServerFocus, ErrorValue& err) {
  if (window.element && axWindowMinimized(window.element)) {
    err = uiFail("app-hidden",
                 "That window is minimized, so it can't take typing; ask the user to restore it, or use activate");
    return false;
  }
  if (windowServerFocus && target.hidden) {
    err = uiFail("app-hidden",
                 "That app is hidden, so it can't take typing; ask the user to show it, or use activate");
    return false;
  }
  return true;
}

// In front, after the input: waits for the focused field to show it, makes that field the run's
// current field, and gives the user's focus back when the input moved it.
void settleForeground(const Step& step, ActContext& ctx, pid_t target, bool delivered, const ElementRef& userFocus) {
  ElementRef focusedNow = focusedElement(target);
  if (delivered && focusedNow) waitForTypedInput(focusedNow, typedTail(step));
  ctx.typedElement = focusedNow;
  if (userFocus && userFocus != focusedNow) focus(userFocus);
}

// The running application of the event target (a process found under a point may have ended:
// then a record with just its id).
RunningApp targetApp(const ActContext& ctx, pid_t pid) {
  if (pid == ctx.app.pid) return ctx.app;
  if (auto app = workspace().runningApplication(pid)) return *app;
  RunningApp gone;
  gone.pid = pid;
  return gone;
}

bool doKeysToProcess(const Step& step, const StepKeys& keys, ActContext& ctx, ErrorValue& err) {
  pid_t pid = eventTarget(ctx);
  RunningApp target = targetApp(ctx, pid);
  TargetWindow window = runWindowOf(ctx, pid);
  bool foreground = focusedAppPid() == pid;
  bool useWindowServer = wantsWindowServerFocus(step, ctx, target, window.number, !foreground);

  bool ok = false;
  if (foreground && settledByInsertion(step, ctx, ok, err)) return ok;

  ElementRef userFocus;
  if (foreground ? !readyForeground(step, ctx, pid, userFocus, err)
                 : !readyBackground(window, target, useWindowServer, err)) {
    return false;
  }
  bool windowServerFocus = useWindowServer && skyFocusBegin(pid, window.number);
  ctx.via = Via::App;
  if (focusFirst(step, ctx, false, err)) {
    if (siteFocused(pid, window.number != 0 ? window.element : ElementRef())) {
      err = siteNotAllowedError();
    } else {
      ok = deliver(step, keys, targetFor(ctx, false).target, !foreground, ctx, err);
    }
  }
  if (windowServerFocus) skyFocusEnd(pid, window.number);
  if (foreground) settleForeground(step, ctx, pid, ok, userFocus);
  return ok;
}

}  // namespace

bool doKeys(const Step& step, ActContext& ctx, ErrorValue& err) {
  // The combination is read before anything is focused, clicked or sent.
  StepKeys keys;
  if (!readStepKeys(step, keys, err)) return false;
  return step.real ? doKeysReal(step, keys, ctx, err) : doKeysToProcess(step, keys, ctx, err);
}

}  // namespace orvel
