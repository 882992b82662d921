#include "act/step_dispatch.h"

#include "act/click.h"
#include "act/keys_entry.h"
#include "act/targeting.h"
#include "apps/guards.h"
#include "overlay/overlay.h"

namespace orvel {
namespace {

// The kinds aimed at an element or a point, whose effect on the keyboard focus doStep follows.
bool runAimed(const Step& step, ActContext& ctx, ErrorValue& err) {
  switch (step.kind) {
    case StepKind::Click: return doClick(step, ctx, err);
    case StepKind::Scroll: return doScroll(step, ctx, err);
    case StepKind::Drag: return doDrag(step, ctx, err);
    case StepKind::SetValue: return doSetValue(step, ctx, err);
    default: return doAction(step, ctx, err);
  }
}

// Runs an aimed step and notes where the keyboard focus went: an element that took the focus
// during the step, or a text input that a click went to (applications do not always move their
// focus on a click), is where the following typing belongs.
bool runAimedTrackingFocus(const Step& step, ActContext& ctx, ErrorValue& err) {
  pid_t target = eventTarget(ctx);
  ElementRef focusedBefore = focusedAppPid() == target ? focusedElement(target) : ElementRef();
  bool ok = runAimed(step, ctx, err);
  if (focusedAppPid() == target) {
    ElementRef focusedNow = focusedElement(target);
    if (focusedNow && focusedNow != focusedBefore) ctx.typedElement = focusedNow;
  }
  if (ok && step.kind == StepKind::Click) {
    if (step.target.element) {
      Located clicked;
      ErrorValue ignored;
      if (locate(step.target, ctx, clicked, ignored) && isTextInput(clicked.element)) ctx.typedElement = clicked.element;
    }
    overlayClick();
  }
  return ok;
}

}  // namespace

bool doStep(const Step& step, ActContext& ctx, ErrorValue& err) {
  ctx.via = Via::None;
  if (!step.isObject) {
    err = uiFail("bad-request", "not a step");
    return false;
  }
  if (step.unreadable) {
    err = *step.unreadable;
    return false;
  }
  // Neither the application nor a process found under a point of the screen may be a prompt the
  // user must answer themselves.
  if (step.kind != StepKind::Wait && (isSystemPrompt(ctx.app.pid) || (ctx.pointPid != 0 && isSystemPrompt(ctx.pointPid)))) {
    err = systemPromptError();
    return false;
  }
  switch (step.kind) {
    case StepKind::Type:
    case StepKind::Key:
    case StepKind::Paste: return doKeys(step, ctx, err);
    case StepKind::Click:
    case StepKind::Scroll:
    case StepKind::Drag:
    case StepKind::SetValue:
    case StepKind::Action: return runAimedTrackingFocus(step, ctx, err);
    case StepKind::Wait: return doWait(step, err);
    case StepKind::Activate: return doActivate(ctx, err);
    case StepKind::Quit: doQuit(ctx); return true;
    case StepKind::Unknown: break;
  }
  err = uiFail("bad-request", "Unknown step " + step.kindText);
  return false;
}

}  // namespace orvel
