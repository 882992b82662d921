// When a typing, key or paste step to a window in the background also gives that window the window
// server's keyboard focus (input/sky.h) for the time of the step: some applications take keys
// only in a window that has it.
//
// Contract: the work queue, within one act run. Blocking: for Safari, locating the step's target
// (the cursor move, at most 0.45 s) and a few accessibility reads bounded by the messaging timeout.
#pragma once

#include <cstdint>

#include "act/act_context.h"
#include "act/step_args.h"
#include "platform/workspace.h"

namespace orvel {

// A paste, or a key step whose combination, split at "+", has the piece "cmd" and ends in a piece
// of exactly one character: a shortcut that an application's menu may carry.
bool isCommandShortcut(const Step& step);

// Only in the background, with a window number and the route available: for a command shortcut;
// else for an application with lazily built web content; else, for Safari (bundle identifiers
// beginning "com.apple.Safari"), only when the field lies in a web page (the step's element, or
// without one the application's focused element).
bool wantsWindowServerFocus(const Step& step, ActContext& ctx, const RunningApp& target, std::uint32_t window,
                            bool background);

}  // namespace orvel
