// Looking for a text in one window's accessibility tree: one pass of a wait for a text. Titles,
// values and descriptions that are strings are searched, depth first in the order the application
// lists its elements, until the first match.
//
// Contract:
// - Threads: the calling thread (the work queue in serve mode); a TextSearch belongs to it.
// - Blocking: one multi-attribute read per element, each bounded by the accessibility messaging
//   timeout; at most kSearchBudget elements and kSearchMaxDepth levels below the window. Before
//   every element the search asks jobInterrupt and its own time limit, so a cancel, the job's
//   deadline or the end of the wait stops it within one element read.
// - Ownership: the caller owns the state and the element; nothing is kept after the call.
// - Failure: the search never fails. What did not answer, what a limit left unsearched and what
//   stopped the pass are recorded in the state.
#pragma once

#include <limits>
#include <optional>
#include <string>

#include "platform/value.h"

namespace orvel {

inline constexpr int kSearchBudget = 4000;   // elements read per pass
inline constexpr int kSearchMaxDepth = 40;   // levels below the window (depth 0)

// The state of one pass; made fresh for every pass.
struct TextSearch {
  int budget = kSearchBudget;  // taken down by one for every element the search comes to
  bool tooLarge = false;       // the budget or the depth limit left part of the window unsearched
  bool unreadable = false;     // the window or some of its elements did not answer
  // Monotonic seconds (Clocks::mediaTime) at which the pass stops where it is: the wait it belongs
  // to has run out of time. Infinite: no limit but the job's.
  double stopAt = std::numeric_limits<double>::infinity();
  bool outOfTime = false;                  // the pass reached stopAt before it finished
  std::optional<std::string> interrupted;  // "cancelled" or "timeout": the job stopped the pass
  // Whether the pass ended before it searched what its limits allow.
  bool cutShort() const { return outOfTime || interrupted.has_value(); }
};

// Whether the lower-cased needle occurs in the title, value or description of the element or of
// anything below it (its children, contents and visible children), `depth` levels below the window.
// Matching lower-cases the element's texts the same way (apps/names.h lowerCase).
bool containsText(const ElementRef& element, const std::string& needle, int depth, TextSearch& search);

}  // namespace orvel
