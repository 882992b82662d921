#include "job/end_process.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <vector>

#include "job/exit_hold.h"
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
  // Every hold taken before this point is waited for; none is granted after it.
  waitForExitHolds(kExitHoldLimit);
  std::vector<void (*)()> work;
  {
    std::lock_guard<std::mutex> lock(exitWorkLock());
    work = exitWork();
  }
  for (auto it = work.rbegin(); it != work.rend(); ++it) (*it)();
}

// The path every end shares, up to the point where the process goes. Answers with outLock held
// for good: no line is cut off, and none starts after this point.
void finishBeforeTheEnd() {
  // call_once makes a second thread that ends the process wait until the work is done, so the
  // process never ends half-way through it, and the work never runs twice.
  static std::once_flag ran;
  std::call_once(ran, runExitWork);
  outLock().lock();
  std::fflush(stdout);  // what the command-line tools printed through stdio
  std::fflush(stderr);
}

}  // namespace

void runAtProcessEnd(void (*work)()) {
  std::lock_guard<std::mutex> lock(exitWorkLock());
  exitWork().push_back(work);
}

void endProcess(int status) {
  finishBeforeTheEnd();
  _exit(status);
}

void endProcessOnSignal(int signalNumber) {
  finishBeforeTheEnd();
  // The signal's own default action ends the process: restored, unblocked in this thread only
  // (every other thread keeps it blocked), and sent to this thread.
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signalNumber, &fallback, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signalNumber);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signalNumber);
  _exit(128 + signalNumber);  // not reached unless the signal could not end the process
}

}  // namespace orvel
