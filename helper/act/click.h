// The click step: an accessibility press first, then a click the application gets without coming
// forward, and a real click of the system pointer only when the step asks for it. A press the
// application did not answer is never followed by another route, so a click never lands twice.
//
// Contract: the work queue, within one act run. Blocking: accessibility calls bounded by the
// messaging timeout (0.5 s for pressAt), the posted events' own waits, and prepareReal's waits for a
// real click. Points are global screen points.
#pragma once

#include <string>

#include "act/act_context.h"
#include "act/step_args.h"
#include "job/error_value.h"
#include "platform/value.h"

namespace orvel {

enum class PressResult {
  NotDone,   // nothing was done; another route may be tried
  Done,
  // The application let an accessibility call of the press time out (the action, the focus, or a
  // read on the way to them): what was asked may or may not have happened, and an application
  // that does not answer gets no other route either, since the watch could not judge it.
  NoAnswer,
};

bool doClick(const Step& step, ActContext& ctx, ErrorValue& err);
// Performs the action when the element lists it; otherwise, when allowed, gives an editable text
// input the keyboard focus instead.
PressResult press(const ElementRef& element, const std::string& action, bool focusTextField);
// Presses what a click at the point would: the element of the event target's application there, or
// the nearest of its two ancestors that takes a press; only inside the run's window (when there is
// one) and never inside web content.
PressResult pressAt(const ActContext& ctx, Point point);
// Always sends: through the window server's background click when it can, else to the process.
void appClick(const ActContext& ctx, bool rightButton, int count, Point point);

}  // namespace orvel
