// Running one step of an act by its kind: clicks, typing and keys are handed on; wait, activate,
// quit, scroll, drag, set_value and action are carried out here. Records how the step was delivered
// (the context's `via`) and the field the keyboard focus moved to (`typedElement`).
//
// Contract: the work queue, within one act run. Blocking: each kind's own waits (a wait step up to
// 10 s, testing jobInterrupt every 50 ms; activate up to 2 x 10 x 50 ms) and accessibility calls
// bounded by the messaging timeout.
#pragma once

#include "act/act_context.h"
#include "act/step_args.h"
#include "job/error_value.h"

namespace orvel {

bool doStep(const Step& step, ActContext& ctx, ErrorValue& err);
bool doWait(const Step& step, ErrorValue& err);
bool doActivate(ActContext& ctx, ErrorValue& err);
bool doAction(const Step& step, ActContext& ctx, ErrorValue& err);

}  // namespace orvel
