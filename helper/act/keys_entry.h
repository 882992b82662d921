// Typing, keys and paste steps, and the keyboard-focus readers the other steps share.
//
// Contract: the work queue, within one act run. focusedElement reads one attribute (bounded by the
// messaging timeout); waitIfUserInElement may wait for the user up to 15 s. Points are global
// screen points.
#pragma once

#include <sys/types.h>

#include "act/act_context.h"
#include "act/step_args.h"
#include "job/error_value.h"

namespace orvel {

// "type", "key" and "paste" steps (keys_step.cpp): the input by the least intrusive route that
// works, never typed twice, never while the user types in the same application. Sets `via`, and
// `typedElement` to the field that took the input. Blocking: waits for the user (up to 15 s), the
// routes' own waits, and in front up to 32 x 30 ms for the field to show the input.
bool doKeys(const Step& step, ActContext& ctx, ErrorValue& err);
// The application's focused element, or an empty reference.
ElementRef focusedElement(pid_t pid);
// Waits while the user types in that very element (up to 15 s); succeeds at once otherwise.
bool waitIfUserInElement(const ActContext& ctx, const ElementRef& element, ErrorValue& err);

}  // namespace orvel
