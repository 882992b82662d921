#include "act/focus_first.h"

#include "act/click.h"
#include "act/keys_entry.h"
#include "act/targeting.h"
#include "input/event_route.h"
#include "input/post_mouse.h"

namespace orvel {
namespace {

constexpr int kAfterClickMs = 100;  // lets the application move its focus to what was clicked

}  // namespace

bool focusFirst(const Step& step, ActContext& ctx, bool real, ErrorValue& err) {
  if (!step.target.element && !step.target.xGiven) return true;
  Located at;
  if (!locate(step.target, ctx, at, err)) return false;
  if (focus(at.element)) return true;
  if (!checkPoint(ctx, real, at.point, err)) return false;
  if (real) {
    StepInput input = targetFor(ctx, true);
    postClick(input.target, input.window, 0, 1, at.point);
  } else {
    appClick(ctx, false, 1, at.point);
  }
  pauseMs(kAfterClickMs);
  return true;
}

bool refocusAgent(pid_t pid, const ElementRef& element) {
  return focus(element) && focusedElement(pid) == element;
}

}  // namespace orvel
