// Giving the keyboard focus back to the application that had it before a step, when the acted-on
// application took it and the user did not touch anything meanwhile.
//
// Contract: the work queue, within one act run. frontEnd may activate an application and waits for
// it (at most 2 x 10 x 30 ms).
#pragma once

#include <sys/types.h>

#include "act/act_context.h"

namespace orvel {

struct FrontMark {
  pid_t pid = 0;     // the application with the keyboard focus
  double time = 0;   // absolute time (Clocks::absoluteTime)
};

FrontMark frontBegin();
// True when `mark.pid` has the keyboard focus again because this call gave it back.
bool frontEnd(const ActContext& ctx, const FrontMark& mark);

}  // namespace orvel
