// Readers of a request's arguments that never fail: a member of the wrong JSON type counts as
// absent. A command reads its arguments with these once, at its edge, into a typed record (look,
// peek, screen, apps, hold), and the code below it takes that record, never the JSON.
//
// Contract: pure functions of the value passed in (owned by the caller, read during the call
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
// The member when it is a string that is not empty, else nothing.
std::optional<std::string> nonEmptyString(const rapidjson::Value& object, std::string_view key);
// True when the object's member under the key is a number.
bool has(const rapidjson::Value& object, std::string_view key);
// The member's value when it is a number, else nothing.
std::optional<double> numberMember(const rapidjson::Value& object, std::string_view key);
// The member's truth value: true, or a number other than 0.
bool truthy(const rapidjson::Value& object, std::string_view key);

// The one reader of positive integers: the member's integer value (a number truncated toward
// zero) when it is a number whose integer value is above 0; nothing otherwise. Integers are read
// exactly (2^32 + 9101 stays itself); values of 2^64 and beyond are held at 2^64 - 1.
std::optional<std::uint64_t> positiveInteger(const rapidjson::Value& object, std::string_view key);

// The member's integer value when it is a number: truncated toward zero, read exactly for 64-bit
// integers, and held within the 64-bit signed range (so 1e300 is the largest value, never a
// wrapped one).
std::optional<std::int64_t> integerMember(const rapidjson::Value& object, std::string_view key);

// A limit: positiveInteger held at 2147483647 (a limit that large limits nothing), or `fallback`
// when the member is absent, of the wrong type, or not above 0 as an integer.
std::int32_t positiveLimit(const rapidjson::Value& object, std::string_view key, std::int32_t fallback);

// A 32-bit id (a window number, a display) from a request. A number beyond 32 bits names nothing:
// it must not wrap onto another id.
struct RequestedId {
  bool given = false;        // a number with an integer value above 0 was given
  bool inRange = true;       // and it fits 32 bits
  std::uint32_t number = 0;  // the number when given and in range, else 0
  bool operator==(const RequestedId&) const = default;
};
RequestedId requestedId(const rapidjson::Value& object, std::string_view key);

}  // namespace orvel
