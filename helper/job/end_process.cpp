#include "job/end_process.h"

#include <unistd.h>

#include <cstdio>

#include "job/lines.h"

namespace orvel {

void endProcess(int status) {
  outLock().lock();  // held until the end: no line is cut off, none starts after this point
  std::fflush(stdout);  // what the command-line tools printed through stdio
  std::fflush(stderr);
  _exit(status);
}

}  // namespace orvel
