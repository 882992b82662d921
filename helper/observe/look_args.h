// The arguments of a look, read once at the command's edge into checked fields. A reading of a
// window (lookApp) takes LookOptions, so that other commands that read windows (the act command's
// readings) carry the same options from their own requests.
//
// Contract: pure functions of the request's arguments (owned by the caller, read during the call
// only); any thread; never block. Every field is already checked: a member of the wrong JSON type
// counts as absent, and the numeric limits are used only when they are numbers whose integer value
// is above 0 (held at 2147483647), else their defaults apply.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <rapidjson/document.h>

#include "ax/walk.h"
#include "job/request_args.h"
#include "observe/shrink.h"

namespace orvel {

// How to read a window: `screenshot`, `maxEdge`, `maxPixels`, and the walk's `maxElements`,
// `maxNodes` and `maxSeconds`.
struct LookOptions {
  bool screenshot = false;  // any value whose truth value is true (true, or a number other than 0)
  std::int32_t maxEdge = kDefaultMaxEdge;
  std::int32_t maxPixels = kDefaultMaxPixels;
  WalkLimits walk;
  bool operator==(const LookOptions&) const = default;
};

// A look request: which application or window, and how to read it.
struct LookArgs {
  std::optional<std::string> app;  // `app` when a non-empty string
  RequestedId window;              // `window`
  LookOptions options;
};

LookOptions readLookOptions(const rapidjson::Value& args);
LookArgs readLookArgs(const rapidjson::Value& args);

}  // namespace orvel
