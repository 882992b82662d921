// Work that must not be cut off when the process ends: a paste that holds the user's clipboard in
// memory, a drag that holds the mouse button down. endProcess (end_process.h) waits for such work,
// a bounded time, before it ends the process (the first hold registers that wait with
// runAtProcessEnd); the work, seeing that an exit is waiting, skips its
// remaining waits and puts things back at once.
//
// Contract: any thread. ExitHold never blocks. exitPausePending blocks at most its argument.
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
};

// Whether the process is about to end.
bool exitPending();

// Waits `duration`, or less when an exit is or becomes pending; answers exitPending().
bool exitAwarePause(std::chrono::milliseconds duration);

// Marks an exit pending and waits until no hold is left or `limit` has passed.
void waitForExitHolds(std::chrono::milliseconds limit);

// How long endProcess waits for held work: the work itself needs a few milliseconds once it
// knows, so this only bounds a hold whose owner is stuck.
inline constexpr std::chrono::milliseconds kExitHoldLimit{400};

}  // namespace orvel
