// Reading one request line of serve mode. Pure: any thread, no I/O.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include <rapidjson/document.h>

namespace orvel {

// Lines nested deeper than this (arrays and objects inside each other) are not requests. The cap
// holds before anything walks the parsed value recursively (copying the arguments, writing a
// reply), and the parser itself is iterative, so no line can exhaust the stack.
constexpr int kMaxRequestNesting = 256;

struct Request {
  rapidjson::Document id;  // a finite number, echoed unchanged in the reply
  std::string cmd;         // the whole string, embedded NULs included; invalid UTF-8 replaced by U+FFFD
  rapidjson::Document args;  // always an object
  double timeoutMs = 15000;
};

// The request on the line, or null when the line is not a request (not JSON text, not valid
// UTF-8, nested too deep, not an object, no numeric "id", no string "cmd"): such lines get no reply.
// An "id" that reads as infinity (a number beyond the largest double) cannot be echoed and counts
// as no number.
std::unique_ptr<Request> parseRequest(const char* line, std::size_t length);

// True when arrays and objects in the JSON text nest deeper than `limit` (brackets inside strings
// do not count). Reads the text once, without recursion.
bool nestedDeeperThan(const char* text, std::size_t length, int limit);

}  // namespace orvel
