// A serve process of a test build spoken to through pipes, as the desktop app does. Test thread only.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "support/child_process.h"
#include "support/json.h"
#include "support/temp_dir.h"

namespace orvel::test {

constexpr const char* kScene = R"({"system": {"os": "14.5"}})";

// A serve process of the test build, which knows a few extra commands (test-sleep, ...).
class Serve {
 public:
  explicit Serve(const char* program = TEST_HELPER_PATH, std::vector<std::string> env = {})
      : scene_(dir_.write("scene.json", kScene)),
        child_(program, {"serve"}, withScene(std::move(env))) {
    auto ready = child_.readLine();
    EXPECT_TRUE(ready) << "no ready event";
    if (ready) readyLine = *ready;
  }
  void send(const std::string& line) { child_.send(line + "\n"); }
  rapidjson::Document next(double seconds = 10) {
    auto line = child_.readLine(seconds);
    EXPECT_TRUE(line) << "no line within " << seconds << " s";
    lastLine = line.value_or("");
    return parseJson(lastLine);
  }
  ChildProcess& child() { return child_; }

  std::string readyLine;
  std::string lastLine;

 private:
  std::vector<std::string> withScene(std::vector<std::string> env) {
    env.push_back("ORVEL_SIM_SCENE=" + scene_);
    return env;
  }
  TempDir dir_;
  std::string scene_;
  ChildProcess child_;
};

inline std::string errorCode(const rapidjson::Document& reply) { return reply["error"]["code"].GetString(); }
inline std::string errorMessage(const rapidjson::Document& reply) { return reply["error"]["message"].GetString(); }

}  // namespace orvel::test
