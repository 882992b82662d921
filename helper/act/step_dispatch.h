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

// The kinds carried out here, each as doStep runs it (doStep adds the focus bookkeeping).
// A wait of `seconds`, held to 0.1 to 10 s.
bool doWait(const Step& step, ErrorValue& err);
// Brings the application forward, by the workspace and then through accessibility.
bool doActivate(ActContext& ctx, ErrorValue& err);
// Asks the application to quit; does not wait for it.
void doQuit(ActContext& ctx);
// Scroll wheel lines at the target: to the process, or with the real pointer when `real`.
bool doScroll(const Step& step, ActContext& ctx, ErrorValue& err);
// A left-button drag from the target to `to`, always with the real pointer.
bool doDrag(const Step& step, ActContext& ctx, ErrorValue& err);
// Sets the element's value through accessibility.
bool doSetValue(const Step& step, ActContext& ctx, ErrorValue& err);
// Performs an accessibility action (a name without "AX" gets it: press is "AXPress").
bool doAction(const Step& step, ActContext& ctx, ErrorValue& err);

}  // namespace orvel
