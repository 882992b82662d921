// The click step: an accessibility press first, then a click the application gets without coming
// forward, and a real click of the system pointer only when the step asks for it. A press the
// application did not answer is never followed by another route, so a click never lands twice.
//
// Contract: the work queue, within one act run. Blocking: accessibility calls bounded by the
// messaging timeout (0.5 s for pressAt), the posted events' own waits, and prepareReal's waits for a
// real click. Points are global screen points.
#pragma once

#include "act/act_context.h"
#include "act/step_args.h"
#include "job/error_value.h"
#include "platform/value.h"

namespace orvel {

enum class PressResult {
  NotDone,   // nothing was done; another route may be tried
  Done,
  NoAnswer,  // the application did not answer in time; it may or may not have happened
};

bool doClick(const Step& step, ActContext& ctx, ErrorValue& err);
PressResult press(const ElementRef& element, const std::string& action, bool focusTextField);
PressResult pressAt(const ActContext& ctx, Point point);
// Always sends: through the window server's background click when it can, else to the process.
void appClick(const ActContext& ctx, bool rightButton, int count, Point point);

}  // namespace orvel
