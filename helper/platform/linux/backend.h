// Starting the Linux desktop backend: connects to the X server of $DISPLAY and to the session's
// accessibility bus, and installs the backend as the platform.
//
// Contract: called once, on the main thread, before any other thread uses the platform.
#pragma once

#include <string>

namespace orvel::linux_desktop {

// Installs the Linux desktop; false with `error` naming what was not reachable ("cannot open
// display ...", "no accessibility bus: ...").
bool installLinuxDesktop(std::string& error);

}  // namespace orvel::linux_desktop
