// The status command: whether the helper can work on this Mac right now.
#pragma once

#include "job/handler.h"

namespace orvel {

Result cmdStatus(const rapidjson::Value& args, ErrorValue& err);

// The private window-server facilities as a JSON object of five booleans.
rapidjson::Value skyProbeJson(rapidjson::Document::AllocatorType& allocator);

}  // namespace orvel
