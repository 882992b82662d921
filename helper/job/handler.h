// The shape of a command handler, shared by the subsystems that implement commands and the serve
// loop that calls them. Handlers run on the work queue, one at a time, and may block there.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include <rapidjson/document.h>

#include "job/error_value.h"

namespace orvel {

// A command handler: the request's arguments in (an object, owned by the caller for the call),
// a result object or nothing out; on nothing, `err` says why.
using Result = std::optional<rapidjson::Document>;
using Handler = std::function<Result(const rapidjson::Value& args, ErrorValue& err)>;
using HandlerTable = std::map<std::string, Handler, std::less<>>;

}  // namespace orvel
