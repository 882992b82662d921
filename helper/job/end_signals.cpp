/*
 * Blocks SIGTERM, SIGHUP and SIGINT in the calling thread and starts a detached thread that ends
 * the process on the first of them.
 */
#include "job/end_signals.h"

#include <pthread.h>
#include <signal.h>

#include <thread>

#include "job/end_process.h"

namespace orvel {

void endOnSignals() {
  sigset_t ending;
  sigemptyset(&ending);
  for (int number : {SIGTERM, SIGHUP, SIGINT}) sigaddset(&ending, number);
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);
  std::thread([ending] {
    int number = 0;
    // sigwait answers nonzero when it fails, so it is simply asked again.
    while (sigwait(&ending, &number) != 0) {
    }
    endProcessOnSignal(number);
  }).detach();
}

}  // namespace orvel
