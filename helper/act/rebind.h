// Finding the elements the user approved again, in a fresh reading of the approved window, when
// the run's snapshot has expired or no longer holds them.
//
// Contract: the work queue, within one act run (the context is that run's). Blocking: the first
// call of a run that needs it re-reads the approved window (a look without a screenshot, bounded
// by the walk's limits and the job's deadline); every call reads one element's identity. The
// re-reading is attempted at most once per run, whether it succeeds or not; its own error is never
// reported.
#pragma once

#include <cstdint>

#include "act/act_context.h"
#include "platform/value.h"

namespace orvel {

// The element that approved element n is now, through the run's renumbering of the fresh reading;
// an empty reference when there is none (no usable approval, the reading failed or read another
// window, n was left out, or the element changed since).
ElementRef approvedElement(ActContext& ctx, std::int64_t n);

}  // namespace orvel
