// Running one step of an act under a change watch (doStepChecked). Kept apart from the judging in
// step_outcome.cpp: this is the one place where verification calls back into the step code.
#include "act/step_dispatch.h"
#include "act/targeting.h"
#include "verify/step_outcome.h"
#include "verify/wait_for.h"

namespace orvel {

namespace {

// The element whose value and position the watch follows: the step's own element, or the field
// the run last worked in when the step types into whatever has the focus.
ElementRef watchedElement(const Step& step, ActContext& ctx) {
  if (step.target.element) {
    Located located;
    ErrorValue ignored;  // the step itself reports a target it cannot find
    return locate(step.target, ctx, located, ignored) ? located.element : ElementRef();
  }
  if (ctx.typedElement && !step.target.xGiven && focusedAppPid() == eventTarget(ctx)) return ctx.typedElement;
  return ElementRef();
}

// The process whose changes tell whether the step worked. A point of a screen reading may lie over
// any application, and pointPid is only set once the step has checked the point, after the watch
// began: the owner of the point is looked up first, so that the watch follows the application
// that receives the input.
pid_t watchedPid(const Step& step, const ActContext& ctx) {
  if (step.target.hasPoint() && ctx.snap && ctx.snap->pid == 0) {
    if (pid_t owner = pointOwner(ctx, step.target)) return owner;
  }
  return eventTarget(ctx);
}

}  // namespace

std::optional<Outcome> doStepChecked(const Step& step, ActContext& ctx, std::string& evidence, ErrorValue& err) {
  evidence.clear();
  if (step.kind == StepKind::Wait && step.waitFor) {
    ctx.via = Via::None;
    SnapshotRef s = windowSnap(ctx);
    pid_t pid = s && s->pid != 0 ? s->pid : ctx.app.pid;
    return waitFor(pid, s ? s->window : ElementRef(), step, evidence, err);
  }
  if (!isJudged(step.kind)) {
    if (!doStep(step, ctx, err)) return std::nullopt;
    return Outcome::Done;
  }

  ElementRef watched = watchedElement(step, ctx);
  Watch watch;
  watchBegin(watch, watchedPid(step, ctx), watched);
  std::optional<Outcome> outcome;
  if (doStep(step, ctx, err)) outcome = stepOutcome(watch, step, evidence);
  watchEnd(watch);
  if (!outcome) {
    evidence.clear();
    return std::nullopt;
  }
  return unlessStopped(*outcome, evidence);
}

}  // namespace orvel
