// The reading side of the job runtime: what long operations ask about the command that runs now.
// Any thread may call these; none blocks beyond one short lock. The serve loop owns the writing
// side (service/job_control.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orvel {

// "cancelled" when the running command was cancelled or the process has begun to end
// (exit_hold.h), else "timeout" when its deadline passed, else nothing. Long operations ask between
// units of work and, on a word, stop and fail with it; so a signal that ends the process stops the
// running command at its next question, and work holding an ExitHold puts things back at once.
// The deadline is kept on the monotonic clock, so moving the wall clock neither ends a command
// early nor lengthens it.
std::optional<std::string> jobInterrupt();
// The same, with the monotonic time (Clocks::mediaTime) the caller has just read: a walk that
// also checks its own deadline before every element reads the clock once for both.
std::optional<std::string> jobInterrupt(double now);
// Seconds until the running command's deadline (negative once it has passed).
double jobSecondsLeft();

// The id of the command that runs now, truncated toward zero; -1 when none runs.
std::int64_t currentId();

}  // namespace orvel
