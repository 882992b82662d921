// Whether a person is using the keyboard or pointer, so that the helper never fights them.
//
// Contract: runs on the calling thread (the work queue in serve). waitForIdleUser blocks, polling
// every 250 ms, at most until its longest wait or the job's deadline; the others never block.
#pragma once

#include <optional>
#include <string>

#include "job/error_value.h"

namespace orvel {

// Nothing when the user is idle (no input for 1 s, or the last input was the helper's own);
// otherwise "user-active" once the wait is over, or the job's interrupt word ("cancelled",
// "timeout"). Never waits past half a second before the job's deadline.
std::optional<std::string> waitForIdleUser(double maxWaitSeconds);

// Whether the user, not the helper, produced input within the last `seconds`.
bool userInputWithin(double seconds);

// The error for a reason from waitForIdleUser: "user-active" with the caller's message, or the
// interrupt word with a message saying that nothing was sent.
ErrorValue userBusyError(const std::string& reason, const std::string& message);

}  // namespace orvel
