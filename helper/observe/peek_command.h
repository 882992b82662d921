// The peek command: a cheap re-check of a snapshot's elements (still the same? current value)
// and of points of its image (what is there now, whose, which page), under the same guards as
// look.
//
// Contract: work queue; reads only (a lookup by id makes that snapshot the most recent). Blocking:
// accessibility reads bounded by the messaging timeout, a bounded own-site check per element and
// per point (at most 400 elements, 0.5 s each); no waits of its own. A cancel or the deadline,
// tested before every element and point and once after them, ends it with "cancelled" or
// "timeout"; a wait for an application is cut at the deadline (except the system-wide hit test
// of a screen snapshot, whose wait is every element's). An application that lets one call time
// out is asked nothing more during the peek: its elements show as stale, its points without an
// element. Points are in snapshot coordinates (pixels of the snapshot's image from its top-left
// corner).
#pragma once

#include "job/handler.h"

namespace orvel {

inline constexpr std::size_t kPeekValueLimit = 200;  // UTF-16 code units of a value shown

Result cmdPeek(const rapidjson::Value& args, ErrorValue& err);

}  // namespace orvel
