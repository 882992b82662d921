// Readying the field a typing, key or paste step goes to: the step's own target, focused (or
// clicked when it will not take the focus), and the run's current field given the focus again.
//
// Contract: the work queue, within one act run. Blocking: locate's cursor move (at most 0.45 s),
// accessibility calls bounded by the messaging timeout, a click and 100 ms after it.
#pragma once

#include <sys/types.h>

#include "act/act_context.h"
#include "act/step_args.h"
#include "job/error_value.h"

namespace orvel {

// Without `element` and without a number in `x` there is nothing to focus. Otherwise locates the
// step's target and gives it the keyboard focus; a target that will not take it (or a point) is
// clicked once with the left button (by the real pointer when `real`, else without bringing the
// application forward), after the point's check, and given 100 ms to take the click.
bool focusFirst(const Step& step, ActContext& ctx, bool real, ErrorValue& err);

// Gives the element the focus; whether it then is the application's focused element.
bool refocusAgent(pid_t pid, const ElementRef& element);

}  // namespace orvel
