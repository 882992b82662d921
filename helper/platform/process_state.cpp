#include "platform/process_state.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace orvel {
namespace {
// The installed state. Never freed at exit: other threads, and the work that runs as the process
// ends, may still use it then. A test that installs a new one frees the old one between cases.
std::atomic<ProcessState*> installed{nullptr};
}  // namespace

ProcessState::Slot& ProcessState::slotFor(const void* key) {
  std::lock_guard<std::mutex> lock(partsLock_);
  std::unique_ptr<Slot>& slot = parts_[key];
  if (!slot) slot = std::make_unique<Slot>();
  return *slot;
}

ProcessState& processState() {
  ProcessState* state = installed.load(std::memory_order_acquire);
  if (!state) {
    std::fputs("orvel: no process state installed\n", stderr);
    std::abort();
  }
  return *state;
}

void installProcessState(std::unique_ptr<ProcessState> state) {
  delete installed.exchange(state.release(), std::memory_order_acq_rel);
}

}  // namespace orvel
