// Ending the helper on the signals that ask a process to end: SIGTERM (the desktop app ending
// its helper), SIGHUP and SIGINT (the terminal it runs in closing, or Control-C). Without this
// they would end the process on the spot, leaving pinned windows without their occlusion
// notifications and a paste in progress with the user's clipboard replaced. Instead they end it
// through endProcessOnSignal (end_process.h), the path every end takes: held work finishes, the
// process-end work runs once, and the process then ends as killed by that signal.
//
// How: the three signals are blocked in every thread (threads inherit the mask of the thread that
// starts them), and one thread of its own waits for them with sigwait. No signal handler runs, so
// the end work may take locks and write lines like any other thread. A second signal during the
// end stays blocked and pending, so it neither cuts the work short nor runs it twice. Programs
// started by the helper would inherit the mask; the helper starts none.
//
// Contract: call endOnSignals once, from main, before any other thread starts; it starts the
// waiting thread, which lives to the end of the process. Never blocks.
#pragma once

namespace orvel {

void endOnSignals();

}  // namespace orvel
