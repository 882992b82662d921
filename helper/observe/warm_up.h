// Preparing an application whose accessibility tree is built only when somebody asks: once per
// process for the life of the helper.
//
// Contract: work queue only (it records the process in firstTimeFor's set). Blocking: a few
// accessibility calls bounded by the messaging timeout, a bounded own-site scan of the window
// (at most 3000 elements, 1.5 s) and then a fixed 400 ms wait, which does not test jobInterrupt.
#pragma once

#include <sys/types.h>

#include "platform/value.h"

namespace orvel {

inline constexpr int kWarmUpWaitMs = 400;

// The first time for the pid (above 0): sets AXManualAccessibility, and AXEnhancedUserInterface
// for an application with a web engine, on its application element (failures ignored), reads the
// window once (the given one, else the focused window) so the application builds what the walk
// will read, waits 400 ms and answers true. Later calls, and pids of 0 or less, answer false at
// once.
bool warmUpApp(pid_t pid, const ElementRef& window);

}  // namespace orvel
