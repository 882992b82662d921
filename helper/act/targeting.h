// Turning a step's target into an element and a screen point, checking what lies under a point
// before input goes there, choosing where events go, and readying real input.
//
// Contract: the work queue, within one act run (the context is that run's). Blocking: accessibility
// reads bounded by the messaging timeout; locate waits for the overlay cursor (at most 0.45 s) and
// may re-read the approved window once per run; prepareReal waits for the user (at most 5 s) and
// for the application to come forward (at most 250 ms + 2 x 10 x 50 ms). Every failure happens
// before any input is sent. Points are global screen points.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "act/act_context.h"
#include "act/step_args.h"
#include "input/event_route.h"
#include "job/error_value.h"
#include "platform/value.h"

namespace orvel {

struct Located {
  Point point;           // the element's centre, or the image point on the screen
  bool hasPoint = true;  // false: an element whose frame cannot be read (point is then 0, 0)
  ElementRef element;    // empty for a point step
};

// Finds the target (an element of the snapshot, found again through `rebind` when needed, or a
// point of its image) and moves the overlay cursor there.
bool locate(const StepTarget& target, ActContext& ctx, Located& out, ErrorValue& err);
// Checks what lies under the point before input is sent there; on a screen snapshot sets pointPid.
bool checkPoint(ActContext& ctx, bool real, Point point, ErrorValue& err);
// The process that owns the point when the snapshot is a reading of the whole screen (the owner of
// the topmost window there); 0 otherwise. Lets the watch look at the right application before
// checkPoint runs.
pid_t pointOwner(const ActContext& ctx, const StepTarget& target);

struct StepInput {
  InputTarget target;       // the event target; global when real
  std::uint32_t window = 0;  // the run's window number
};
StepInput targetFor(const ActContext& ctx, bool real);
// The process of the application with the keyboard focus.
pid_t focusedAppPid();
bool prepareReal(ActContext& ctx, ErrorValue& err);
// Gives the element the keyboard focus; whether it accepted.
bool focus(const ElementRef& element);
// Role "AXTextField", "AXTextArea", "AXComboBox" or "AXSearchField".
bool isTextInput(const ElementRef& element);
bool isTextInputRole(const std::string& role);

}  // namespace orvel
