// Readers of request arguments that never fail: a member of the wrong JSON type counts as absent.
// Shared by look, peek and the commands that act.
//
// Contract: pure functions of the request's arguments (owned by the caller, read during the call
// only); any thread; never block.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <rapidjson/document.h>

namespace orvel {

// The object's member under `key`; null when the object is not an object or has no such member.
const rapidjson::Value* member(const rapidjson::Value& object, std::string_view key);
// The value when it is a string, else nothing.
std::optional<std::string> str(const rapidjson::Value* value);
// True when the object's member under the key is a number.
bool has(const rapidjson::Value& object, std::string_view key);
// The member's integer value (a number truncated toward zero) when it is a number above 0 after
// truncation; nothing otherwise. May exceed every integer type: callers check their own range.
std::optional<double> positiveInteger(const rapidjson::Value& object, std::string_view key);
// positiveInteger as an int limit, `fallback` when absent; values beyond the int range become
// the largest int (a limit that large limits nothing).
int positiveLimit(const rapidjson::Value& object, std::string_view key, int fallback);
// The member's truth value: true, or a number other than 0.
bool truthy(const rapidjson::Value& object, std::string_view key);

// A window number from a request. A number beyond the range of window numbers names no window: it
// must not wrap onto another one.
struct RequestedWindow {
  bool given = false;          // a number with an integer value above 0 was given
  bool inRange = true;         // and it fits a window number
  std::uint32_t number = 0;    // the number when given and in range, else 0
};
RequestedWindow requestedWindow(const rapidjson::Value& object, std::string_view key);

}  // namespace orvel
