// quit: asks every running copy of an application to quit (a normal request, not a forced one).
#include "platform/workspace.h"
#include "service/cli.h"

namespace orvel {

int toolQuit(const Arguments& args) {
  for (const auto& app : workspace().runningApplications()) {
    if (app.bundleIdentifier == args[0]) workspace().terminateApplication(app.pid);
  }
  return 0;
}

}  // namespace orvel
