// Faults of a real desktop, on the wire: an application that quits during a look, a window that
// closes between a look and a peek, and an application that stops answering during a look. Each
// request ends within its budget with the program's errors, and the helper serves on.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "linux/linux_serve.h"
#include "linux/real_session.h"
#include "support/temp_dir.h"

namespace orvel::test {
namespace {

namespace rj = rapidjson;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

class RealFaultsWire : public ::testing::Test {
 protected:
  void SetUp() override { ORVEL_NEED_REAL_DESKTOP(); }
  // The helper still answers: a status and an apps listing.
  static void servesOn(LinuxServe& serve) {
    EXPECT_TRUE(serve.request("status", "{}", 10)["ok"].GetBool());
    EXPECT_TRUE(serve.request("apps", "{}", 10)["ok"].GetBool());
  }
};

TEST_F(RealFaultsWire, AnAppThatQuitsDuringALookEndsIt) {
  TempDir dir;
  auto app = std::make_unique<RealApp>("mousepad", std::vector<std::string>{dir.write("a.txt", "quitting soon")});
  ASSERT_TRUE(app->waitReady());
  LinuxServe serve;
  int id = serve.send("look", R"({"app":"Mousepad","screenshot":true})");
  std::this_thread::sleep_for(std::chrono::milliseconds(150));  // inside the first look's warm-up
  app.reset();                                                  // killed with its process group
  auto start = Clock::now();
  rj::Document reply = serve.reply(id, 20);
  ASSERT_TRUE(reply.IsObject());
  EXPECT_LT(secondsSince(start), 15.0);
  if (!reply["ok"].GetBool()) {
    std::string code = errorCodeOf(reply);
    EXPECT_TRUE(code == "app-not-found" || code == "window-not-found") << code;
  }
  servesOn(serve);
}

TEST_F(RealFaultsWire, AWindowClosedBetweenLookAndPeekMakesItsElementsStale) {
  TempDir dir;
  auto app = std::make_unique<RealApp>("mousepad", std::vector<std::string>{dir.write("b.txt", "closing soon")});
  ASSERT_TRUE(app->waitReady());
  LinuxServe serve;
  auto look = serve.request("look", R"({"app":"Mousepad"})");
  ASSERT_TRUE(look["ok"].GetBool());
  std::string numbers;
  for (const auto& node : look["result"]["nodes"].GetArray()) {
    if (node.HasMember("n")) numbers += (numbers.empty() ? "" : ",") + std::to_string(node["n"].GetInt());
  }
  ASSERT_FALSE(numbers.empty());
  app.reset();
  auto peek = serve.request("peek", R"({"snapshot":")" + std::string(look["result"]["snapshot"].GetString()) +
                                        R"(","elements":[)" + numbers + "]}");
  ASSERT_TRUE(peek["ok"].GetBool());
  for (const auto& element : peek["result"]["elements"].GetArray()) {
    EXPECT_TRUE(element.HasMember("stale")) << "element " << element["n"].GetInt() << " still answers";
  }
  servesOn(serve);
}

TEST_F(RealFaultsWire, AnAppThatStopsAnsweringDuringALookEndsItWithinItsBudget) {
  TempDir dir;
  RealApp app("mousepad", {dir.write("c.txt", "stopped soon")});
  ASSERT_TRUE(app.waitReady());
  LinuxServe serve;
  // The first look at the application: nothing of its tree is known yet, so the walk must ask it.
  // It stops answering during the look's warm-up.
  auto start = Clock::now();
  int id = serve.send("look", R"({"app":"Mousepad"})", 3000);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  kill(app.pid(), SIGSTOP);
  rj::Document reply = serve.reply(id, 30);
  double took = secondsSince(start);
  kill(app.pid(), SIGCONT);
  ASSERT_TRUE(reply.IsObject());
  // The budget of 3 s, plus what one unanswered call may take beyond it.
  EXPECT_LT(took, 3.0 + 2.5);
  if (!reply["ok"].GetBool()) {
    std::string code = errorCodeOf(reply);
    EXPECT_TRUE(code == "timeout" || code == "window-not-found") << code;
  }
  servesOn(serve);
}

}  // namespace
}  // namespace orvel::test
