// Waiting for a text to appear in the application's window, or to go from it ("wait" steps with
// `for`, and `gone`): the window is searched again every 250 ms until it shows the wanted state or
// the wait's time runs out, and the outcome says which, with one sentence of evidence.
//
// Contract: the work queue, within one act run. Blocking: at most the wait's seconds (0.1 to 10),
// plus the last search pass, which may run on one poll interval past them; a cancel or the job's
// deadline ends the wait within one element read (text_search.h) or one 20 ms slice of a pause.
// Failure: only an interrupted job fails the wait; windows that cannot be read or are too large
// give "unsure".
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "act/step_args.h"
#include "job/error_value.h"
#include "platform/value.h"
#include "verify/step_outcome.h"

namespace orvel {

inline constexpr double kWaitForDefaultSeconds = 10;
inline constexpr double kWaitForShortest = 0.1;
inline constexpr double kWaitForLongest = 10;
inline constexpr int kWaitForPollMs = 250;        // between the end of one pass and the next
inline constexpr int kWaitForPauseSliceMs = 20;   // the pause between passes watches for a cancel this often
// How far past the wait's time a search pass may run before it is stopped where it is: long
// enough for the pass that follows the last pause to search an ordinary window whole.
inline constexpr double kWaitForOverrun = kWaitForPollMs / 1000.0;

// What one search pass found out about the window. Unreadable wins over too large.
enum class PollResult {
  Found,       // the text is there
  Absent,      // the whole window was searched and the text is not there
  TooLarge,    // the pass stopped at a limit (elements, depth or the wait's time)
  Unreadable,  // the window, or some of its elements, did not answer
};

// The longest wait of the step: its `seconds` held to 0.1 to 10, or 10 when not given.
double waitForSeconds(const Step& step);
// The outcome of a wait whose time ran out, from its last pass, with the evidence sentence. The
// text is quoted as the step gave it; the seconds are written in their shortest form (10, 2.5, 0.1).
Outcome waitTimedOut(PollResult last, const std::string& text, bool gone, double seconds, std::string& evidence);

// Waits for the step's text in the window, or, without a window, in whichever window of the
// process has the focus at each pass. The outcome, or nothing with `err` set ("cancelled" or
// "timeout", "stopped while waiting") when the job was stopped.
// When the time runs out, the last pass that searched as far as its limits allow is judged: a pass
// that the wait's time cut short found out nothing about the part it did not reach, so it counts
// only when no pass finished (a window too slow to search within the wait is then "too large", or
// unreadable when part of it did not answer).
std::optional<Outcome> waitFor(pid_t pid, const ElementRef& window, const Step& step, std::string& evidence,
                               ErrorValue& err);

}  // namespace orvel
