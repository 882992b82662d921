// orvel-mac-helper: chooses the desktop it runs against and hands over to the command line.
#include <cstdio>

#include "platform/sim/backend.h"
#include "service/cli.h"

int main(int argc, char** argv) {
  std::string error;
  auto desktop = orvel::sim::simPlatformFromEnvironment(error);
  if (!desktop) {
    std::fprintf(stderr, "orvel-mac-helper: %s\n", error.c_str());
    return 1;
  }
  orvel::installPlatform(std::move(desktop));
  return orvel::runCommandLine(argc, argv);
}
