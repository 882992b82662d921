// The one way the helper's programs end. Any thread; does not return.
//
// Every end takes the same path: the end of input, a failed write, a one-shot tool's return, and
// a signal that ends the process (end_signals.h). The path begins the exit (no new ExitHold is
// granted from then on) and waits, a bounded time, for the work that holds one (exit_hold.h),
// then runs the work registered with runAtProcessEnd, then takes outLock, so a line another
// thread is writing is finished, flushes standard output and error, and ends the process at once,
// without running static destructors or atexit handlers: other threads (the reader, the work
// queue, the run loop, the simulated desktop's control channel) may still run and use
// process-wide objects.
#pragma once

namespace orvel {

// Ends the process with exit status `status`. Must not be called while holding a lock that
// registered work takes.
[[noreturn]] void endProcess(int status);

// Ends the process as killed by `signalNumber` (so the parent sees that signal end it, as it would
// without the helper catching it), after the same work as endProcess. With the end signals
// blocked in every thread (end_signals.h), another one that arrives while the work runs stays
// pending and changes nothing; only `signalNumber` is unblocked, on this thread, at the very end.
[[noreturn]] void endProcessOnSignal(int signalNumber);

// Registers work that must happen before the process ends (effects on the system that outlive the
// process, such as settings changed on other applications' windows). The work runs once, on the
// thread that ends the process first, after the wait for held work and before standard output is
// flushed; the latest registration runs first, as with atexit. Another thread that ends the
// process meanwhile waits until the work is done and never runs it again; the first end's status
// (or signal) stands. Work must not end the process itself. Any thread; registering takes
// exitWorkLock (end_process.cpp) only for the append.
void runAtProcessEnd(void (*work)());

}  // namespace orvel
