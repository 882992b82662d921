#include "observe/look_args.h"

#include <cmath>
#include <limits>

namespace orvel {
namespace rj = rapidjson;

const rj::Value* member(const rj::Value& object, std::string_view key) {
  if (!object.IsObject()) return nullptr;
  auto it = object.FindMember(rj::StringRef(key.data(), static_cast<rj::SizeType>(key.size())));
  return it == object.MemberEnd() ? nullptr : &it->value;
}

std::optional<std::string> str(const rj::Value* value) {
  if (!value || !value->IsString()) return std::nullopt;
  return std::string(value->GetString(), value->GetStringLength());
}

bool has(const rj::Value& object, std::string_view key) {
  const rj::Value* v = member(object, key);
  return v && v->IsNumber();
}

std::optional<double> positiveInteger(const rj::Value& object, std::string_view key) {
  const rj::Value* v = member(object, key);
  if (!v || !v->IsNumber()) return std::nullopt;
  double whole = v->IsUint64() ? static_cast<double>(v->GetUint64()) : std::trunc(v->GetDouble());
  if (!(whole >= 1)) return std::nullopt;
  return whole;
}

int positiveLimit(const rj::Value& object, std::string_view key, int fallback) {
  auto n = positiveInteger(object, key);
  if (!n) return fallback;
  return *n >= static_cast<double>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                     : static_cast<int>(*n);
}

bool truthy(const rj::Value& object, std::string_view key) {
  const rj::Value* v = member(object, key);
  if (!v) return false;
  if (v->IsBool()) return v->GetBool();
  return v->IsNumber() && v->GetDouble() != 0;
}

RequestedWindow requestedWindow(const rj::Value& object, std::string_view key) {
  RequestedWindow w;
  const rj::Value* v = member(object, key);
  if (!v || !v->IsNumber()) return w;
  // Read exactly: a 64-bit integer such as 2^32 + 9101 must not pass through a rounding double.
  if (v->IsUint64()) {
    if (v->GetUint64() == 0) return w;
    w.given = true;
    w.inRange = v->GetUint64() <= std::numeric_limits<std::uint32_t>::max();
  } else {
    auto n = positiveInteger(object, key);
    if (!n) return w;
    w.given = true;
    w.inRange = *n <= static_cast<double>(std::numeric_limits<std::uint32_t>::max());
    if (w.inRange) w.number = static_cast<std::uint32_t>(*n);
    return w;
  }
  if (w.inRange) w.number = static_cast<std::uint32_t>(v->GetUint64());
  return w;
}

}  // namespace orvel
