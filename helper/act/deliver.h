// Sending a typing, key or paste step's input once its target is ready: the text as key events,
// the text through the pasteboard, or one key combination (through the application's menu when
// asked, else as a key). Nothing here is sent twice: a menu press the application did not confirm
// ends the step.
//
// Contract: the work queue, within one act run. Blocking: postText waits 10 ms per 20 UTF-16
// units, a key 8 ms, a paste about 300 ms; a menu search lasts at most about 1.5 s (menu_equivalent.h).
#pragma once

#include <cstdint>

#include "act/act_context.h"
#include "act/step_args.h"
#include "input/event_route.h"
#include "job/error_value.h"

namespace orvel {

// A key step's combination, read before anything is done for the step.
struct StepKeys {
  std::uint16_t keyCode = 0;
  std::uint64_t flags = 0;
};

// Reads `keys` of a key step (other kinds need nothing and succeed). A combination that cannot be
// read fails with "bad-request", "Unknown keys %@", before the step focuses, clicks or sends
// anything.
bool readStepKeys(const Step& step, StepKeys& out, ErrorValue& err);

// Types, pastes or presses the step's input to the target. `menuFirst`: a command shortcut (a
// paste's cmd+v, a key step's combination) is first looked for in the application's menu bar and
// pressed there; a press sets `via` to "ax". A press that may have run without confirming it, or a
// search the job stopped, fails with the menu's error and nothing is posted.
bool deliver(const Step& step, const StepKeys& keys, const InputTarget& target, bool menuFirst, ActContext& ctx,
             ErrorValue& err);

}  // namespace orvel
