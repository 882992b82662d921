#include "job/end_process.h"

#include <unistd.h>

#include <cstdio>

#include "job/exit_hold.h"
#include "job/lines.h"

namespace orvel {

void endProcess(int status) {
  // A paste in progress puts the user's clipboard back and a drag releases the button first.
  waitForExitHolds(kExitHoldLimit);
  outLock().lock();  // held until the end: no line is cut off, none starts after this point
  std::fflush(stdout);  // what the command-line tools printed through stdio
  std::fflush(stderr);
  _exit(status);
}

}  // namespace orvel
