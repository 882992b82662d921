// Work that must not be cut off when the process ends: a paste that holds the user's clipboard in
// memory, a drag that holds the mouse button down, an act that has to give back the front
// application and the pointer. An exit (endProcess, end_process.h) begins by waiting for such
// work, a bounded time; the work, seeing that an exit is waiting (exitPending, or jobInterrupt,
// which counts it as a cancel), skips its remaining waits and puts things back at once.
//
// The exit waits for every hold taken before it began, and admits no new one: a hold asked for
// once an exit has begun is refused (held() is false), and its owner must not begin the work, since
// nothing would wait for it to put things back. Beginning the exit and taking a hold are decided
// under one lock, so each hold is either counted before the exit or refused.
//
// Contract: any thread. ExitHold never blocks. exitAwarePause blocks at most its argument.
// waitForExitHolds blocks at most its limit.
#pragma once

#include <chrono>

namespace orvel {

// Held for the span of the work (RAII); holds may nest and come from several threads.
class ExitHold {
 public:
  ExitHold();
  ~ExitHold();
  ExitHold(const ExitHold&) = delete;
  ExitHold& operator=(const ExitHold&) = delete;

  // False when an exit had already begun: the work must not start.
  bool held() const { return held_; }

 private:
  bool held_ = false;
};

// Whether an exit has begun (the process is about to end).
bool exitPending();

// Waits `duration`, or less when an exit is or becomes pending; answers exitPending().
bool exitAwarePause(std::chrono::milliseconds duration);

// Begins the exit (exitPending becomes true for good, and later holds are refused) and waits until
// no hold is left or `limit` has passed. Holds of the calling thread itself are not waited for:
// they cannot end while it waits (a write that fails in the middle of an act ends the process from
// the act's own thread, at once). endProcess calls it first; tests call it directly.
void waitForExitHolds(std::chrono::milliseconds limit);

// How long endProcess waits for held work: the work itself needs a few milliseconds once it
// knows, so this only bounds a hold whose owner is stuck.
inline constexpr std::chrono::milliseconds kExitHoldLimit{400};

}  // namespace orvel
