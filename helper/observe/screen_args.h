// The arguments of a screen request, read once at the command's edge into checked fields.
//
// Contract: a pure function of the request's arguments (owned by the caller, read during the call
// only); any thread; never blocks. A member of the wrong JSON type counts as absent; the numbers
// are used only when their integer value is above 0.
#pragma once

#include <cstdint>

#include <rapidjson/document.h>

#include "job/request_args.h"
#include "observe/shrink.h"

namespace orvel {

struct ScreenArgs {
  RequestedId display;  // `display`: the main display when not given; one beyond 32 bits names none
  std::int32_t maxEdge = kDefaultMaxEdge;      // `maxEdge`, held at 2147483647
  std::int32_t maxPixels = kDefaultMaxPixels;  // `maxPixels`, likewise
  bool operator==(const ScreenArgs&) const = default;
};

ScreenArgs readScreenArgs(const rapidjson::Value& args);

}  // namespace orvel
