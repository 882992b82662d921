#include "platform/sim/control_channel.h"

#include <gtest/gtest.h>

#include "platform/accessibility.h"
#include "platform/sim/scene_loader.h"
#include "platform/window_server.h"
#include "platform/workspace.h"
#include "service/status.h"
#include "support/json.h"
#include "support/sim_fixture.h"

namespace orvel::test {
namespace {

constexpr const char* kScene = R"({
  "apps": [{"pid": 10, "name": "Editor", "ax": {"children": [
    {"id": "win", "role": "AXWindow", "title": "Doc", "windowNumber": 77, "children": [
      {"id": "field", "role": "AXTextField", "value": "hi"}
    ]}
  ]}}],
  "windows": [{"number": 77, "owner": 10, "bounds": [0, 0, 400, 300]}]
})";

TEST(ControlChannel, MalformedCommandsGetAnErrorAndChangeNothing) {
  struct Case {
    const char* command;
    const char* error;
  };
  const Case cases[] = {
      {"not json", "not a JSON object"},
      {"[1]", "not a JSON object"},
      {R"({"cmd": 4})", "\"cmd\" must name a command"},
      {R"({"cmd": "explode"})", "unknown command \"explode\""},
      {R"({"cmd": "system"})", "\"set\" must be an object of system facts"},
      {R"({"cmd": "system", "set": {"os": 26}})", "system.os: expected a string"},
      {R"({"cmd": "system", "set": {"accessibility": false, "weather": "rain"}})", "system.weather: unknown key"},
      {R"({"cmd": "set-attr", "pid": "10"})", "\"pid\" must be a process id"},
      {R"({"cmd": "set-attr", "pid": 99, "element": "field", "attr": "AXValue", "value": 1})", "no app with pid 99"},
      {R"({"cmd": "set-attr", "pid": 10, "element": "nope", "attr": "AXValue", "value": 1})",
       "no element \"nope\" in that app"},
      {R"({"cmd": "set-attr", "pid": 10, "element": "field", "value": 1})", "\"attr\" must be an attribute name"},
      {R"({"cmd": "set-attr", "pid": 10, "element": "field", "attr": "AXValue"})", "\"value\" is missing"},
      {R"({"cmd": "set-attr", "pid": 10, "element": "field", "attr": "AXValue", "value": {"ref": "x"}})",
       "value: no element with id \"x\""},
      {R"({"cmd": "add-element", "pid": 10, "parent": "win", "element": {"role": 1}})",
       "element.role: expected a string"},
      {R"({"cmd": "add-element", "pid": 10, "element": {"id": "field"}})",
       "element.id: another element of this app has the id \"field\""},
      {R"({"cmd": "remove-element", "pid": 10})", "\"element\" is missing"},
      {R"({"cmd": "add-window", "window": {"number": 77, "owner": 10, "bounds": [0,0,1,1]}})",
       "another window has number 77"},
      {R"({"cmd": "set-window", "number": 78, "set": {}})", "no window 78"},
      {R"({"cmd": "set-window", "number": 77, "set": {"bounds": "wide"}})",
       "window.bounds: expected [x, y, width, height]"},
      {R"({"cmd": "set-app", "pid": 10, "set": {"hidden": true, "mood": "happy"}})", "set.mood: unknown field"},
      {R"({"cmd": "add-app", "app": {"pid": 10}})", "app.pid: another app has this process id"},
  };
  auto& sim = useScene(kScene);
  std::string before = toJson(parseJson(sim::controlCommand(sim, R"({"cmd":"dump"})"))["scene"]);
  for (const Case& c : cases) {
    auto reply = parseJson(sim::controlCommand(sim, c.command));
    ASSERT_TRUE(reply.IsObject()) << c.command;
    EXPECT_FALSE(reply["ok"].GetBool()) << c.command;
    EXPECT_STREQ(reply["error"].GetString(), c.error) << c.command;
  }
  std::string after = toJson(parseJson(sim::controlCommand(sim, R"({"cmd":"dump"})"))["scene"]);
  // idleSeconds moves with the clock; everything else must be as it was.
  auto withoutIdle = [](std::string s) { return s.erase(s.find("\"idleSeconds\""), s.find(",\"private") - s.find("\"idleSeconds\"")); };
  EXPECT_EQ(withoutIdle(before), withoutIdle(after));
}

TEST(ControlChannel, CommandsChangeWhatTheHelperReads) {
  auto& sim = useScene(kScene);
  auto ok = [&](const char* command) {
    EXPECT_EQ(sim::controlCommand(sim, command), "{\"ok\":true}") << command;
  };
  ok(R"({"cmd": "system", "set": {"session": {"locked": true}}})");
  EXPECT_TRUE(screenLocked());
  ok(R"({"cmd": "set-attr", "pid": 10, "element": "field", "attr": "AXValue", "value": "changed"})");
  ok(R"({"cmd": "add-element", "pid": 10, "parent": "win", "index": 0, "element": {"id": "b", "role": "AXButton"}})");
  ok(R"({"cmd": "set-window", "number": 77, "set": {"onScreen": false}})");
  ok(R"({"cmd": "set-app", "pid": 10, "set": {"hidden": true, "active": true}})");

  ElementRef app = accessibility().axCreateApplication(10);
  Value windows, children, value;
  accessibility().axCopyAttributeValue(app, "AXWindows", windows);
  ElementRef window = *(*windows.asList())[0].asElement();
  accessibility().axCopyAttributeValue(window, "AXChildren", children);
  ASSERT_EQ(children.asList()->size(), 2u);
  accessibility().axCopyAttributeValue(*(*children.asList())[0].asElement(), "AXRole", value);
  EXPECT_EQ(*value.asString(), "AXButton");
  ElementRef field = *(*children.asList())[1].asElement();
  accessibility().axCopyAttributeValue(field, "AXValue", value);
  EXPECT_EQ(*value.asString(), "changed");
  EXPECT_TRUE(workspace().runningApplication(10)->hidden);
  EXPECT_TRUE(windowServer().cgWindowListCopyWindowInfo(kWindowListOnScreenOnly, 0)->empty());

  ok(R"({"cmd": "remove-element", "pid": 10, "element": "field"})");
  EXPECT_EQ(accessibility().axCopyAttributeValue(field, "AXValue", value), kAXErrorInvalidUIElement);
  ok(R"({"cmd": "remove-app", "pid": 10})");
  EXPECT_FALSE(workspace().runningApplication(10));
  EXPECT_TRUE(windowServer().cgWindowListCopyWindowInfo(kWindowListAll, 0)->empty());
}

TEST(ControlChannel, ADumpLoadsBackAsTheSameDesktop) {
  auto& sim = useScene(kScene);
  sim::controlCommand(sim, R"({"cmd": "system", "set": {"idleSeconds": 0}})");
  auto dump = parseJson(sim::controlCommand(sim, R"({"cmd":"dump"})"));
  ASSERT_TRUE(dump["ok"].GetBool());
  sim::Desktop reloaded;
  std::string error;
  ASSERT_TRUE(sim::loadSceneJson(dump["scene"], 0, reloaded, error)) << error;
  ASSERT_EQ(reloaded.apps.size(), 1u);
  EXPECT_EQ(reloaded.apps[0].elements.size(), 3u);
  EXPECT_EQ(reloaded.windows[0].bounds, (Rect{0, 0, 400, 300}));
}

}  // namespace
}  // namespace orvel::test
