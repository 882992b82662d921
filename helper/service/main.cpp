// orvel-mac-helper: chooses the desktop it runs against and hands over to the command line.
#include <memory>

#include "job/end_process.h"
#include "job/end_signals.h"
#include "platform/process_state.h"
#include "platform/desktop_choice.h"
#include "service/cli.h"
#include "service/std_descriptors.h"

int main(int argc, char** argv) {
  if (!orvel::reserveStandardDescriptors()) return 1;
  orvel::endOnSignals();  // first, so that every thread started later leaves the signals to it
  if (!orvel::installDesktopFromEnvironment("orvel-mac-helper")) return 1;
  // The state serve and the one-shot tools keep; it lives to the end of the process.
  orvel::installProcessState(std::make_unique<orvel::ProcessState>());
  // Ends without static destructors: the simulated desktop's control thread may still run.
  orvel::endProcess(orvel::runCommandLine(argc, argv));
}
