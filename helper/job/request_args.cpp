/*
 * Readers of request arguments that turn any member of the wrong JSON type into absence instead of
 * an error. `member` is the lookup every other reader starts from. `positiveInteger` does the
 * integer conversion that `positiveLimit` and `requestedId` both narrow further.
 */
#include "job/request_args.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvel {
namespace rj = rapidjson;

const rj::Value* member(const rj::Value& object, std::string_view key) {
  if (!object.IsObject()) return nullptr;
  // StringRef takes the length explicitly, since a string_view need not end in a terminator.
  auto it = object.FindMember(rj::StringRef(key.data(), static_cast<rj::SizeType>(key.size())));
  return it == object.MemberEnd() ? nullptr : &it->value;
}

std::optional<std::string> str(const rj::Value* value) {
  if (!value || !value->IsString()) return std::nullopt;
  return std::string(value->GetString(), value->GetStringLength());
}

std::optional<std::string> nonEmptyString(const rj::Value& object, std::string_view key) {
  std::optional<std::string> text = str(member(object, key));
  // An empty string counts as absent, just like a missing member.
  if (text && text->empty()) return std::nullopt;
  return text;
}

bool has(const rj::Value& object, std::string_view key) {
  const rj::Value* v = member(object, key);
  // Only a number counts, so "3" as a string answers false.
  return v && v->IsNumber();
}

std::optional<double> numberMember(const rj::Value& object, std::string_view key) {
  const rj::Value* v = member(object, key);
  if (!v || !v->IsNumber()) return std::nullopt;
  return v->GetDouble();
}

bool truthy(const rj::Value& object, std::string_view key) {
  const rj::Value* v = member(object, key);
  if (!v) return false;
  if (v->IsBool()) return v->GetBool();
  // A string or null member counts as false here, even "true" or "1".
  return v->IsNumber() && v->GetDouble() != 0;
}

std::optional<std::uint64_t> positiveInteger(const rj::Value& object, std::string_view key) {
  const rj::Value* v = member(object, key);
  if (!v || !v->IsNumber()) return std::nullopt;
  // Integers exactly: a 64-bit integer must not pass through a rounding double.
  if (v->IsUint64()) return v->GetUint64() > 0 ? std::optional(v->GetUint64()) : std::nullopt;
  // Reaching this line means IsInt64 holds but IsUint64 does not, which only happens for a
  // negative integer.
  if (v->IsInt64()) return std::nullopt;  // a negative integer
  double whole = std::trunc(v->GetDouble());
  // The negated comparison also rejects NaN; 0.9 truncates to 0 and is refused, while 3.7 gives 3.
  if (!(whole >= 1)) return std::nullopt;
  constexpr double kTwoTo64 = 18446744073709551616.0;
  // Clamped before the cast, because converting a double at or beyond 2^64 to uint64 is undefined.
  if (whole >= kTwoTo64) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(whole);
}

std::optional<std::int64_t> integerMember(const rj::Value& object, std::string_view key) {
  const rj::Value* v = member(object, key);
  if (!v || !v->IsNumber()) return std::nullopt;
  if (v->IsInt64()) return v->GetInt64();
  // IsUint64 without IsInt64 means the value lies between 2^63 and 2^64 - 1.
  if (v->IsUint64()) return std::numeric_limits<std::int64_t>::max();  // above the signed range
  double whole = std::trunc(v->GetDouble());
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (whole >= kTwoTo63) return std::numeric_limits<std::int64_t>::max();
  // For example, -1e300 becomes the lowest int64 instead of an undefined cast.
  if (whole < -kTwoTo63) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(whole);
}

std::int32_t positiveLimit(const rj::Value& object, std::string_view key, std::int32_t fallback) {
  auto n = positiveInteger(object, key);
  if (!n) return fallback;
  constexpr std::int32_t kHighest = std::numeric_limits<std::int32_t>::max();
  // For example, 5000000000 becomes 2147483647.
  return static_cast<std::int32_t>(std::min<std::uint64_t>(*n, kHighest));
}

RequestedId requestedId(const rj::Value& object, std::string_view key) {
  RequestedId id;
  auto n = positiveInteger(object, key);
  if (!n) return id;
  id.given = true;
  // For example, 2^32 gives given true, inRange false and number 0.
  id.inRange = *n <= std::numeric_limits<std::uint32_t>::max();
  if (id.inRange) id.number = static_cast<std::uint32_t>(*n);
  return id;
}

}  // namespace orvel
