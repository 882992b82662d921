// quit: asks every running copy of an application to quit (a normal request, not a forced one).
#include "platform/platform.h"
#include "service/cli.h"

namespace orvel {

int toolQuit(const Arguments& args) {
  Platform& system = platform();
  for (const auto& app : system.runningApplications()) {
    if (app.bundleIdentifier == args[0]) system.terminateApplication(app.pid);
  }
  return 0;
}

}  // namespace orvel
