/*
 * Waits for a text to appear in, or go from, one window by repeating search passes until the
 * wait's time runs out. waitFor gives each pass a fresh TextSearch whose stopAt lies
 * kWaitForOverrun past the deadline, and resultOf turns that search's flags into a PollResult. The
 * wait returns Done as soon as a pass shows the wanted state. Between passes, pauseBetweenPasses
 * sleeps in short slices that ask jobInterrupt, and an interruption ends the wait through stopped,
 * with err set and no outcome. When the deadline passes, waitTimedOut turns the last judged
 * PollResult into Unsure or NoChange with its evidence sentence.
 */
#include "verify/wait_for.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "apps/names.h"
#include "ax/readers.h"
#include "job/job.h"
#include "platform/accessibility.h"
#include "platform/ax_names.h"
#include "platform/clocks.h"
#include "verify/text_search.h"

namespace orvel {

namespace {

// The seconds as %g writes them: 10, 2.5, 0.1.
std::string secondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", seconds);
  return text;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

PollResult resultOf(bool found, const TextSearch& search) {
  // A pass that found the text counts as Found even when it also met an element that did not
  // answer, since one match settles it.
  if (found) return PollResult::Found;
  if (search.unreadable) return PollResult::Unreadable;
  // A pass that was stopped before it finished never says the text is absent.
  if (search.tooLarge || search.cutShort()) return PollResult::TooLarge;
  return PollResult::Absent;
}

// One pass over the window, or over the focused window of the process when none is given.
PollResult searchOnce(pid_t pid, const ElementRef& window, const std::string& needle, TextSearch& search) {
  ElementRef searched = window;
  if (!searched) {
    // Without a window, the focused window is looked up anew on every pass, so a change of focus
    // between passes moves the search. No focused window gives Unreadable rather than Absent, so a
    // gone wait cannot end as Done.
    searched = axElementAttribute(accessibility().axCreateApplication(pid), kAXFocusedWindowAttribute);
    if (!searched) return PollResult::Unreadable;
  }
  bool found = containsText(searched, needle, 0, search);
  return resultOf(found, search);
}

// Pauses between passes, in short slices so that a cancel is answered at once; false when the job
// was stopped meanwhile (`reason` says why).
bool pauseBetweenPasses(std::optional<std::string>& reason) {
  const double end = clocks().mediaTime() + kWaitForPollMs / 1000.0;
  for (;;) {
    if ((reason = jobInterrupt())) return false;
    double left = end - clocks().mediaTime();
    if (left <= 0) return true;
    // The time left is rounded up to whole milliseconds and capped at the slice: 0.0051 s left
    // gives 5.1 + 0.999, so 6 ms. The max with 1 keeps the sleep from being zero.
    int sliceMs = std::min(kWaitForPauseSliceMs, static_cast<int>(left * 1000 + 0.999));
    std::this_thread::sleep_for(std::chrono::milliseconds(std::max(1, sliceMs)));
  }
}

std::optional<Outcome> stopped(const std::string& reason, std::string& evidence, ErrorValue& err) {
  evidence.clear();
  err = uiFail(reason, "stopped while waiting");
  return std::nullopt;
}

}  // namespace

double waitForSeconds(const Step& step) {
  if (!step.seconds) return kWaitForDefaultSeconds;
  return std::clamp(*step.seconds, kWaitForShortest, kWaitForLongest);
}

Outcome waitTimedOut(PollResult last, const std::string& text, bool gone, double seconds, std::string& evidence) {
  switch (last) {
    case PollResult::Unreadable:
      evidence = "The window couldn't be read completely (the app isn't answering, or the window closed), so it's "
                 "unclear whether " +
                 quoted(text) + " is there; look to check";
      return Outcome::Unsure;
    case PollResult::TooLarge:
      evidence = "The window is too large to search completely for " + quoted(text) + "; look to check";
      return Outcome::Unsure;
    case PollResult::Found:
    case PollResult::Absent: break;
  }
  // For a gone wait, the last pass was Found, so the text stayed. Otherwise it was Absent, so the
  // text never appeared.
  if (gone) {
    evidence = quoted(text) + " was still in the window after " + secondsText(seconds) + " s";
  } else {
    evidence = quoted(text) + " didn't appear in the window within " + secondsText(seconds) + " s";
  }
  return Outcome::NoChange;
}

std::optional<Outcome> waitFor(pid_t pid, const ElementRef& window, const Step& step, std::string& evidence,
                               ErrorValue& err) {
  evidence.clear();
  const std::string text = step.waitFor.value_or("");
  const std::string needle = lowerCase(text);
  const double seconds = waitForSeconds(step);
  const double deadline = clocks().mediaTime() + seconds;
  PollResult judged = PollResult::Unreadable;
  bool anyFinished = false;
  for (;;) {
    TextSearch search;
    search.stopAt = deadline + kWaitForOverrun;
    PollResult result = searchOnce(pid, window, needle, search);
    if (!step.gone && result == PollResult::Found) {
      evidence = quoted(text) + " appeared in the window";
      return Outcome::Done;
    }
    if (step.gone && result == PollResult::Absent) {
      evidence = quoted(text) + " is gone from the window";
      return Outcome::Done;
    }
    // The reason recorded by the pass comes first. Otherwise the job is asked once more, because a
    // pass that finished whole never looked at the job after its last element.
    std::optional<std::string> reason = search.interrupted ? search.interrupted : jobInterrupt();
    if (reason) return stopped(*reason, evidence, err);
    if (!search.outOfTime) {
      judged = result;
      anyFinished = true;
    } else if (!anyFinished) {
      judged = result;
    }
    // The deadline is checked only after a pass, so a pass started just before it still runs to
    // the end and may still end the wait as Done.
    if (clocks().mediaTime() >= deadline) break;
    if (!pauseBetweenPasses(reason)) return stopped(*reason, evidence, err);
  }
  return waitTimedOut(judged, text, step.gone, seconds, evidence);
}

}  // namespace orvel
