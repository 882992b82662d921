#include "service/tools/tool_values.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace orvel {
namespace rj = rapidjson;

long long integerArgument(const std::string& text) {
  // strtoll in base 10 reads exactly that form and saturates at the limits; the program never
  // changes the C locale, so blanks are the usual six.
  return std::strtoll(text.c_str(), nullptr, 10);
}

std::optional<pid_t> pidArgument(const std::string& text) {
  long long value = integerArgument(text);
  if (value < std::numeric_limits<pid_t>::min() || value > std::numeric_limits<pid_t>::max()) return std::nullopt;
  return static_cast<pid_t>(value);
}

const Rect* readableBounds(const std::optional<Rect>& bounds) {
  if (!bounds) return nullptr;
  const Rect& b = *bounds;
  bool finite = std::isfinite(b.x) && std::isfinite(b.y) && std::isfinite(b.width) && std::isfinite(b.height);
  return finite ? &b : nullptr;
}

bool printJsonLine(const rj::Value& object) {
  rj::StringBuffer buffer;
  rj::Writer<rj::StringBuffer, rj::UTF8<>, rj::UTF8<>, rj::CrtAllocator, rj::kWriteValidateEncodingFlag> writer(buffer);
  if (!object.Accept(writer)) return false;
  std::printf("%s\n", buffer.GetString());
  return true;
}

}  // namespace orvel
