// JSON for the simulated desktop that is safe at any nesting depth. Scenes and control lines are
// parsed with RapidJSON's iterative parser (no recursion), and written back by walking the value
// with a stack of its own, so that a deeply nested scene or command is refused with a message
// (see kMaxElementDepth and kMaxValueNesting) instead of overflowing the thread's stack.
// Numbers that are not finite, which a desktop may hold (a window server can report an infinite
// size), are written Infinity, -Infinity and NaN, and read back so, so that a dump always loads.
// Plain functions, no state; callable from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <rapidjson/document.h>

namespace orvel::sim {

// Parses with the iterative parser; the document reports any parse error.
void parseJsonText(std::string_view text, rapidjson::Document& out);

// The value as compact JSON text. Strings keep their whole length (a NUL is written as \u0000).
std::string jsonText(const rapidjson::Value& value);

// Whether arrays and objects nest at most `levels` deep inside `value` (a scalar nests 0 deep).
// Checked without recursion, before a value is handed to code that recurses over it.
bool nestedWithin(const rapidjson::Value& value, std::size_t levels);

// A JSON string with its whole length: an embedded NUL does not end it.
inline std::string jsonString(const rapidjson::Value& value) {
  return std::string(value.GetString(), value.GetStringLength());
}

}  // namespace orvel::sim
