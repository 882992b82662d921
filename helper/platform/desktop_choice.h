// Which desktop the program runs against, chosen once at start by the environment:
// ORVEL_PLATFORM unset, empty or "sim" runs the simulated desktop (the default and the demo);
// "linux" runs the X11 session of $DISPLAY with its accessibility bus.
//
// Contract: called once, on the main thread, before any other thread uses the platform.
#pragma once

namespace orvel {

// Installs the chosen desktop. On failure writes one line "<program>: <what was not reachable>"
// to standard error and answers false.
bool installDesktopFromEnvironment(const char* program);

}  // namespace orvel
