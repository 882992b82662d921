/*
 * Reads ORVEL_PLATFORM once and installs the simulated desktop by default, or the Linux desktop
 * when this build includes it; any other outcome writes one error line to standard error and
 * answers false.
 */
#include "platform/desktop_choice.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/sim/backend.h"
#ifdef ORVEL_LINUX_DESKTOP
#include "platform/linux/backend.h"
#endif

namespace orvel {

bool installDesktopFromEnvironment(const char* program) {
  const char* chosen = std::getenv("ORVEL_PLATFORM");
  std::string name = chosen ? chosen : "";
  // Unset reads as empty, so an unset variable and "sim" both take the simulated desktop.
  if (name.empty() || name == "sim") return sim::installDesktopFromEnvironment(program);
  std::string error;
  if (name == "linux") {
#ifdef ORVEL_LINUX_DESKTOP
    // On failure this falls through to print whatever the installer put in `error`.
    if (linux_desktop::installLinuxDesktop(error)) return true;
#else
    error = "this build has no Linux desktop (its libraries were missing when it was configured)";
#endif
  } else {
    error = "ORVEL_PLATFORM must be \"sim\" or \"linux\", not \"" + name + "\"";
  }
  std::fprintf(stderr, "%s: %s\n", program, error.c_str());
  return false;
}

}  // namespace orvel
