// orvel-mac-helper: chooses the desktop it runs against and hands over to the command line.
#include "platform/sim/backend.h"
#include "service/cli.h"

int main(int argc, char** argv) {
  if (!orvel::sim::installDesktopFromEnvironment("orvel-mac-helper")) return 1;
  return orvel::runCommandLine(argc, argv);
}
