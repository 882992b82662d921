/*
 * Out-of-line members of Value, and the printing of numbers.
 */
#include "platform/value.h"

#include <charconv>
#include <cmath>

namespace orvel {

Number Value::asNumber() const {
  // A boolean reads as integer 1 or 0; kinds that are not numbers give the default Number, integer
  // zero.
  if (kind_ == Kind::Boolean) return Number{true, std::get<bool>(data_) ? 1 : 0, 0};
  if (kind_ == Kind::Number) return std::get<Number>(data_);
  return Number{};
}

bool Value::operator==(const Value& other) const {
  if (kind_ != other.kind_) return false;
  switch (kind_) {
    // Lists and dictionaries compare by contents, not by their shared pointers.
    case Kind::List: return *asList() == *other.asList();
    case Kind::Dictionary: return *asDictionary() == *other.asDictionary();
    default: return data_ == other.data_;
  }
}

std::string numberText(Number n) {
  if (n.integer) return std::to_string(n.i);
  double d = n.d;
  // A whole double below 1e15 prints as an integer, so 3.0 gives "3".
  if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15) {
    return std::to_string(static_cast<long long>(d));
  }
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
  return std::string(buffer, result.ptr);
}

}  // namespace orvel
