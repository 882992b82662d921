// Reading what the simulated desktop holds and records, from outside the program: its pasteboard
// through the control socket, and the records a test build writes to standard error as it ends.
// Test thread only.
#pragma once

#include <chrono>
#include <sstream>
#include <string>
#include <thread>

#include <rapidjson/document.h>

#include "support/control_socket.h"
#include "support/json.h"

namespace orvel::test {

// The last line of standard error that starts with `start`, parsed.
inline rapidjson::Document lastLineStarting(const std::string& errors, const std::string& start) {
  std::istringstream lines(errors);
  std::string line, found;
  while (std::getline(lines, line)) {
    if (line.rfind(start, 0) == 0) found = line;
  }
  return parseJson(found);
}

// The pasteboard's only item's plain text ("" when it holds anything else).
inline std::string pasteboardText(const std::string& socket) {
  auto reply = parseJson(control(socket, R"({"cmd":"pasteboard"})"));
  if (!reply.IsObject() || !reply.HasMember("items") || reply["items"].Size() != 1) return "";
  const auto& item = reply["items"][0];
  return item.HasMember("public.utf8-plain-text") ? item["public.utf8-plain-text"].GetString() : "";
}

// Waits (at most 5 s) until the pasteboard holds the text; false when it never did.
inline bool awaitPasteboard(const std::string& socket, const std::string& text) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (pasteboardText(socket) != text) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace orvel::test
