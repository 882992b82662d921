// The apps command asks an application that does not answer only once per command, however many
// windows it has: each call to it waits out the whole messaging timeout.
#include "apps/apps_command.h"

#include <gtest/gtest.h>

#include "platform/accessibility.h"
#include "support/sim_fixture.h"

namespace orvel::test {
namespace {

// Editor (10) does not answer; Viewer (20) does. No window has a name in the window list, so
// every title has to be read from the application.
constexpr const char* kDesktop = R"({
  "apps": [
    {"pid": 10, "name": "Editor", "answering": false, "ax": {"children": [
      {"role": "AXWindow", "title": "One", "windowNumber": 1}, {"role": "AXWindow", "title": "Two", "windowNumber": 2},
      {"role": "AXWindow", "title": "Hidden", "windowNumber": 4}]}},
    {"pid": 20, "name": "Viewer", "ax": {"children": [{"role": "AXWindow", "title": "Photo", "windowNumber": 5}]}}
  ],
  "windows": [
    {"number": 1, "owner": 10, "bounds": [0, 0, 300, 200]},
    {"number": 2, "owner": 10, "bounds": [10, 10, 300, 200]},
    {"number": 3, "owner": 10, "bounds": [20, 20, 300, 200]},
    {"number": 4, "owner": 10, "bounds": [30, 30, 300, 200], "onScreen": false},
    {"number": 5, "owner": 20, "bounds": [40, 40, 300, 200]}
  ]
})";

std::uint64_t callsTo(sim::SimPlatform& sim, pid_t pid) {
  return sim.withDesktop([pid](sim::Desktop& d) { return d.app(pid)->axCalls; });
}

const rapidjson::Value& appEntry(const rapidjson::Document& result, const char* name) {
  for (const auto& app : result["apps"].GetArray()) {
    if (std::string(app["name"].GetString()) == name) return app;
  }
  static const rapidjson::Value kNone;
  ADD_FAILURE() << "no app " << name;
  return kNone;
}

TEST(AppsCommand, AnAppThatDoesNotAnswerIsAskedOncePerCommand) {
  auto& sim = useScene(kDesktop);
  accessibility().axSetMessagingTimeout(accessibility().axCreateSystemWide(), 0.01f);  // keep the test quick
  rapidjson::Document args(rapidjson::kObjectType);
  for (std::uint64_t command = 1; command <= 2; ++command) {
    ErrorValue err;
    Result result = cmdApps(args, err);
    ASSERT_TRUE(result);
    // One call per command, not one per window; the next command asks again.
    EXPECT_EQ(callsTo(sim, 10), command);
    const rapidjson::Value& editor = appEntry(*result, "Editor");
    ASSERT_TRUE(editor.IsObject());
    ASSERT_EQ(editor["windows"].Size(), 3u);  // the on-screen ones; the tree that lists more did not answer
    for (const auto& window : editor["windows"].GetArray()) EXPECT_STREQ(window["title"].GetString(), "");
    // The app that answers is still read in full during the same command.
    const rapidjson::Value& viewer = appEntry(*result, "Viewer");
    ASSERT_TRUE(viewer.IsObject());
    EXPECT_STREQ(viewer["windows"][0]["title"].GetString(), "Photo");
  }
}

}  // namespace
}  // namespace orvel::test
