// The one way the helper's programs end. Any thread; does not return.
#pragma once

namespace orvel {

// Flushes standard output and ends the process with `status` at once, without running static
// destructors or atexit handlers: other threads (the reader, the work queue, the run loop, the
// simulated desktop's control channel) may still run and use process-wide objects. First runs the
// work registered with runAtProcessEnd, then takes outLock, so a line another thread is writing is
// finished before the process ends. Must not be called while holding a lock that registered work
// takes.
[[noreturn]] void endProcess(int status);

// Registers work that must happen before the process ends (effects on the system that outlive the
// process, such as settings changed on other applications' windows). The work runs once, on the
// thread that calls endProcess first, before standard output is flushed; the latest registration
// runs first, as with atexit. A second caller of endProcess waits until the work is done and never
// runs it again. Work must not end the process itself. Any thread; registering takes exitWorkLock
// (end_process.cpp) only for the append.
void runAtProcessEnd(void (*work)());

}  // namespace orvel
