// The status command: whether the helper can work on this Mac right now.
#pragma once

#include "job/handler.h"

namespace orvel {

Result cmdStatus(const rapidjson::Value& args, ErrorValue& err);

// True when the session's screen is locked or the session is not the one on the console.
bool screenLocked();

// The private window-server facilities as a JSON object of five booleans.
rapidjson::Value skyProbeJson(rapidjson::Document::AllocatorType& allocator);

}  // namespace orvel
