// The one way the helper's programs end. Any thread; does not return.
#pragma once

namespace orvel {

// Lets held work finish (exit_hold.h: a paste puts the clipboard back, a drag releases the button;
// at most kExitHoldLimit), then flushes standard output and ends the process with `status`, without running static
// destructors or atexit handlers: other threads (the reader, the work queue, the run loop, the
// simulated desktop's control channel) may still run and use process-wide objects. Takes outLock
// first, so a line another thread is writing is finished before the process ends.
[[noreturn]] void endProcess(int status);

}  // namespace orvel
