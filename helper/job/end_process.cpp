#include "job/end_process.h"

#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <vector>

#include "job/lines.h"

namespace orvel {
namespace {

// Guards exitWork(); held only to append or to copy the list, never while work runs (work takes
// locks of its own).
std::mutex& exitWorkLock() {
  static auto* lock = new std::mutex;  // never freed: any thread may end the process at any time
  return *lock;
}

std::vector<void (*)()>& exitWork() {
  static auto* work = new std::vector<void (*)()>;
  return *work;
}

void runExitWork() {
  std::vector<void (*)()> work;
  {
    std::lock_guard<std::mutex> lock(exitWorkLock());
    work = exitWork();
  }
  for (auto it = work.rbegin(); it != work.rend(); ++it) (*it)();
}

}  // namespace

void runAtProcessEnd(void (*work)()) {
  std::lock_guard<std::mutex> lock(exitWorkLock());
  exitWork().push_back(work);
}

void endProcess(int status) {
  // call_once makes a second thread that ends the process wait until the work is done, so the
  // process never ends half-way through it, and the work never runs twice.
  static std::once_flag ran;
  std::call_once(ran, runExitWork);
  outLock().lock();  // held until the end: no line is cut off, none starts after this point
  std::fflush(stdout);  // what the command-line tools printed through stdio
  std::fflush(stderr);
  _exit(status);
}

}  // namespace orvel
