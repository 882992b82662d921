// orvel-mac-helper: chooses the desktop it runs against and hands over to the command line.
#include "job/end_process.h"
#include "platform/sim/backend.h"
#include "service/cli.h"
#include "service/std_descriptors.h"

int main(int argc, char** argv) {
  if (!orvel::reserveStandardDescriptors()) return 1;
  if (!orvel::sim::installDesktopFromEnvironment("orvel-mac-helper")) return 1;
  // Ends without static destructors: the simulated desktop's control thread may still run.
  orvel::endProcess(orvel::runCommandLine(argc, argv));
}
