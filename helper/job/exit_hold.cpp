#include "job/exit_hold.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "job/end_process.h"

namespace orvel {

namespace {
struct HoldState {
  // Guards `holds`; held only to count or to wait on `changed`, never with another lock.
  std::mutex holdLock;
  std::condition_variable changed;  // a hold ended, or an exit became pending
  int holds = 0;
  std::atomic<bool> pending{false};
};

// Never freed: threads may still hold or release while the process ends.
HoldState& state() {
  static HoldState* s = new HoldState;
  return *s;
}
}  // namespace

ExitHold::ExitHold() {
  // The first hold makes every later end of the process wait for the holds of that moment.
  static std::once_flag registered;
  std::call_once(registered, [] { runAtProcessEnd([] { waitForExitHolds(kExitHoldLimit); }); });
  std::lock_guard<std::mutex> lock(state().holdLock);
  ++state().holds;
}

ExitHold::~ExitHold() {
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
  std::unique_lock<std::mutex> lock(s.holdLock);
  s.pending.store(true);
  s.changed.notify_all();
  s.changed.wait_for(lock, limit, [&] { return s.holds == 0; });
}

}  // namespace orvel
