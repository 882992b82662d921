#include "act/step_dispatch.h"
#include "act/targeting.h"
#include "input/post_mouse.h"

namespace orvel {

bool doScroll(const Step& step, ActContext& ctx, ErrorValue& err) {
  Located at;
  if (!locate(step.target, ctx, at, err)) return false;
  if (!at.hasPoint) {
    err = uiFail("element-unsupported", "That element has no position on screen to scroll");
    return false;
  }
  if (step.real && !prepareReal(ctx, err)) return false;
  if (!checkPoint(ctx, step.real, at.point, err)) return false;
  Point saved = pointerLocation();
  StepInput input = targetFor(ctx, step.real);
  postScroll(input.target, input.window, step.direction, step.amount, at.point);
  if (step.real) {
    restorePointer(saved);
    ctx.via = Via::Pointer;
  } else {
    ctx.via = Via::App;
  }
  return true;
}

bool doDrag(const Step& step, ActContext& ctx, ErrorValue& err) {
  Located from;
  Located to;
  if (!locate(step.target, ctx, from, err)) return false;
  if (!locate(step.to.value_or(StepTarget{}), ctx, to, err)) return false;
  if (!from.hasPoint || !to.hasPoint) {
    err = uiFail("element-unsupported", "That element has no position on screen to drag");
    return false;
  }
  if (!prepareReal(ctx, err) || !checkPoint(ctx, true, from.point, err) || !checkPoint(ctx, true, to.point, err)) {
    return false;
  }
  Point saved = pointerLocation();
  postDrag(from.point, to.point);
  restorePointer(saved);
  ctx.via = Via::Pointer;
  return true;
}

}  // namespace orvel
