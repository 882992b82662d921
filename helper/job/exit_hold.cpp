#include "job/exit_hold.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace orvel {

namespace {
struct HoldState {
  // Guards `holds` and the change of `pending` to true; held only to count, to begin the exit or
  // to wait on `changed`, never with another lock.
  std::mutex holdLock;
  std::condition_variable changed;  // a hold ended, or an exit became pending
  int holds = 0;
  std::atomic<bool> pending{false};  // written under holdLock; read anywhere
};

// Never freed: threads may still hold or release while the process ends.
HoldState& state() {
  static HoldState* s = new HoldState;
  return *s;
}

// The holds this thread has; only this thread touches it.
thread_local int holdsOfThisThread = 0;
}  // namespace

ExitHold::ExitHold() {
  HoldState& s = state();
  std::lock_guard<std::mutex> lock(s.holdLock);
  if (s.pending.load()) return;  // the exit has begun: it would not wait for this hold
  ++s.holds;
  ++holdsOfThisThread;
  held_ = true;
}

ExitHold::~ExitHold() {
  if (!held_) return;
  --holdsOfThisThread;
  HoldState& s = state();
  {
    std::lock_guard<std::mutex> lock(s.holdLock);
    --s.holds;
  }
  s.changed.notify_all();
}

bool exitPending() { return state().pending.load(); }

bool exitAwarePause(std::chrono::milliseconds duration) {
  HoldState& s = state();
  std::unique_lock<std::mutex> lock(s.holdLock);
  s.changed.wait_for(lock, duration, [&] { return s.pending.load(); });
  return s.pending.load();
}

void waitForExitHolds(std::chrono::milliseconds limit) {
  HoldState& s = state();
  // This thread's own holds cannot end while it waits here.
  const int own = holdsOfThisThread;
  std::unique_lock<std::mutex> lock(s.holdLock);
  s.pending.store(true);
  s.changed.notify_all();
  s.changed.wait_for(lock, limit, [&] { return s.holds == own; });
}

}  // namespace orvel
