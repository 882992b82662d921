/*
 * Starts the helper in serve mode and exchanges one JSON object per line with it over pipes. The
 * constructor waits for the ready line; send numbers requests from 1 upward, and reply reads lines
 * until one carries that id and an ok member.
 */
#include "linux/linux_serve.h"

#include <gtest/gtest.h>

namespace orvel::test {

LinuxServe::LinuxServe() : child_(ORVEL_HELPER_BINARY, {"serve"}, {"ORVEL_PLATFORM=linux"}) {
  // With no line within 20 seconds the test is failed, yet construction goes on with an empty
  // readyLine.
  auto ready = child_.readLine(20);
  EXPECT_TRUE(ready) << "no ready event; standard error: " << child_.errors();
  readyLine = ready.value_or("");
}

int LinuxServe::send(const std::string& cmd, const std::string& argsJson, int timeoutMs) {
  int id = nextId_++;
  // With timeoutMs 500 and id 3 the line becomes {"id":3,"cmd":"look","args":{},"timeoutMs":500}.
  std::string budget = timeoutMs > 0 ? R"(,"timeoutMs":)" + std::to_string(timeoutMs) : "";
  child_.send(R"({"id":)" + std::to_string(id) + R"(,"cmd":")" + cmd + R"(","args":)" + argsJson + budget + "}\n");
  return id;
}

rapidjson::Document LinuxServe::reply(int id, double seconds) {
  rapidjson::Document none;
  while (auto line = child_.readLine(seconds)) {
    rapidjson::Document doc;
    doc.Parse(line->c_str(), line->size());
    if (doc.HasParseError() || !doc.IsObject()) {
      ADD_FAILURE() << "not a JSON object: " << *line;
      return none;
    }
    // Events and replies to other ids are read and dropped here.
    if (doc.HasMember("id") && doc["id"].IsInt() && doc["id"].GetInt() == id && doc.HasMember("ok")) return doc;
  }
  ADD_FAILURE() << "no reply to request " << id << " within " << seconds << " s";
  return none;
}

rapidjson::Document LinuxServe::request(const std::string& cmd, const std::string& argsJson, double seconds) {
  return reply(send(cmd, argsJson), seconds);
}

std::string errorCodeOf(const rapidjson::Document& reply) {
  // A null document from a failed reply also gives "".
  if (!reply.IsObject() || !reply.HasMember("ok") || reply["ok"].GetBool()) return "";
  return reply["error"]["code"].GetString();
}

}  // namespace orvel::test
