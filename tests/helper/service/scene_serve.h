// The real program in serve mode over a scene of the test's own, with the desktop's control socket,
// spoken to through pipes as the desktop app does. Test thread only.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "support/child_process.h"
#include "support/control_socket.h"
#include "support/json.h"
#include "support/temp_dir.h"

namespace orvel::test {

class SceneServe {
 public:
  explicit SceneServe(const std::string& scene)
      : child_(HELPER_PATH, {"serve"},
               {"ORVEL_SIM_SCENE=" + dir_.write("scene.json", scene), "ORVEL_SIM_CONTROL=" + dir_.file("desktop.sock")}) {
    EXPECT_TRUE(child_.readLine()) << "no ready event";
  }
  void send(const std::string& line) { child_.send(line + "\n"); }
  rapidjson::Document next(double seconds = 20) {
    auto line = child_.readLine(seconds);
    EXPECT_TRUE(line) << "no line within " << seconds << " s";
    return parseJson(line.value_or("{}"));
  }
  // The next line when one comes within the wait, else nothing (no failure).
  std::optional<rapidjson::Document> nextWithin(double seconds) {
    auto line = child_.readLine(seconds);
    if (!line) return std::nullopt;
    return parseJson(*line);
  }
  // Sends a request with id 1 and the command and arguments, and returns its reply.
  rapidjson::Document ask(const std::string& cmd, const std::string& args, double seconds = 20) {
    send(R"({"id":1,"cmd":")" + cmd + R"(","args":)" + args + "}");
    return next(seconds);
  }
  rapidjson::Document control(const std::string& command) { return parseJson(orvel::test::control(socket(), command)); }
  std::string socket() const { return dir_.file("desktop.sock"); }

 private:
  TempDir dir_;
  ChildProcess child_;
};

inline double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline std::string codeOf(const rapidjson::Document& reply) {
  return reply.HasMember("error") ? reply["error"]["code"].GetString() : "";
}
inline std::string messageOf(const rapidjson::Document& reply) {
  return reply.HasMember("error") ? reply["error"]["message"].GetString() : "";
}

}  // namespace orvel::test
