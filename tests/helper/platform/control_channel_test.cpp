/*
 * Drives a simulated desktop through sim::controlCommand, which takes one JSON command string and
 * answers with a JSON object holding "ok" and, on failure, "error". Each test first calls
 * useScene, and the facility accessors (accessibility(), workspace(), windowServer()) then read
 * that desktop. The tests check these things: bad commands get an exact error and leave the dumped
 * scene as it was; good commands show up through the facilities; a dump reloads via loadSceneJson
 * or simPlatformFromScene and dumps the same again; nesting is capped; names are compared with
 * their NULs; non-finite numbers survive a dump.
 */
#include "platform/sim/control_channel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "apps/screen_lock.h"
#include "platform/sim/backend.h"
#include "platform/sim/json_text.h"
#include "platform/sim/scene_loader.h"
#include "platform/sim/value_json.h"
#include "support/json.h"
#include "support/sim_fixture.h"

namespace orvel::test {
namespace {

// One app, pid 10, whose AX root holds window "win" (number 77) holding text field "field" with
// value "hi". The window server has a matching 400×300 window 77 owned by pid 10.
constexpr const char* kScene = R"({
  "apps": [{"pid": 10, "name": "Editor", "ax": {"children": [
    {"id": "win", "role": "AXWindow", "title": "Doc", "windowNumber": 77, "children": [
      {"id": "field", "role": "AXTextField", "value": "hi"}
    ]}
  ]}}],
  "windows": [{"number": 77, "owner": 10, "bounds": [0, 0, 400, 300]}]
})";

// Reads AXChildren of `parent` and returns the element at `index`. The index is used without a
// check, so the caller must know the child exists.
ElementRef child(const ElementRef& parent, std::size_t index) {
  Value children;
  EXPECT_EQ(accessibility().axCopyAttributeValue(parent, "AXChildren", children), kAXErrorSuccess);
  return *(*children.asList())[index].asElement();
}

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
  // The scene part of a dump is turned back into text, so the snapshots before and after the bad
  // commands can be compared as strings.
  auto& sim = useScene(kScene);
  std::string before = toJson(parseJson(sim::controlCommand(sim, R"({"cmd":"dump"})"))["scene"]);
  for (const Case& c : cases) {
    auto reply = parseJson(sim::controlCommand(sim, c.command));
    // A reply that is not an object stops this test here, before reply["ok"] is read from it.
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
    // Success is the exact text {"ok":true}, with nothing more in the reply.
    EXPECT_EQ(sim::controlCommand(sim, command), "{\"ok\":true}") << command;
  };
  ok(R"({"cmd": "system", "set": {"session": {"locked": true}}})");
  EXPECT_TRUE(screenLocked());
  ok(R"({"cmd": "set-attr", "pid": 10, "element": "field", "attr": "AXValue", "value": "changed"})");
  // Index 0 puts the button before "field". That is why the window's children are then expected as
  // [button, field].
  ok(R"({"cmd": "add-element", "pid": 10, "parent": "win", "index": 0, "element": {"id": "b", "role": "AXButton"}})");
  ok(R"({"cmd": "set-window", "number": 77, "set": {"onScreen": false}})");
  ok(R"({"cmd": "set-app", "pid": 10, "set": {"hidden": true, "active": true}})");

  // The checks below go through the facility accessors, not the command channel, to show the
  // commands changed what the helper reads.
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
  // With window 77 set off screen, the on-screen-only list is empty, while the full list still
  // holds it until the app goes.
  EXPECT_TRUE(windowServer().cgWindowListCopyWindowInfo(kWindowListOnScreenOnly, 0)->empty());

  ok(R"({"cmd": "remove-element", "pid": 10, "element": "field"})");
  // An ElementRef taken before the removal now answers kAXErrorInvalidUIElement instead of the old
  // value.
  EXPECT_EQ(accessibility().axCopyAttributeValue(field, "AXValue", value), kAXErrorInvalidUIElement);
  ok(R"({"cmd": "remove-app", "pid": 10})");
  EXPECT_FALSE(workspace().runningApplication(10));
  // Removing the app also takes its window 77 out of the full window list.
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
  // The elements counted are the app's AX root, "win" and "field".
  EXPECT_EQ(reloaded.apps[0].elements.size(), 3u);
  EXPECT_EQ(reloaded.windows[0].bounds, (Rect{0, 0, 400, 300}));
}

std::string repeat(const std::string& piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// An element holding a chain of `depth` elements below it (0: a single element).
std::string chainElement(std::size_t depth) {
  // Example: chainElement(2) is {"children": [{"children": [{}]}]}, three elements with the
  // innermost two levels below the outer one.
  return repeat(R"({"children": [)", depth) + "{}" + repeat("]}", depth);
}

// Returns "" on success and the error text on failure. For anything that is not an object with
// "ok", it returns "no reply:" plus the first 200 characters, so a failed comparison shows what
// came back.
std::string errorOf(const std::string& reply) {
  rapidjson::Document doc;
  sim::parseJsonText(reply, doc);
  if (!doc.IsObject() || !doc.HasMember("ok")) return "no reply: " + reply.substr(0, 200);
  if (doc["ok"].GetBool()) return "";
  return sim::jsonString(doc["error"]);
}

TEST(ControlChannel, DeepCommandsAreRefusedWithTheirPlace) {
  // The deepest allowed element depth is cap, counting the app's AX root as depth 0.
  const std::size_t cap = sim::kMaxElementDepth;
  const std::string tooDeepTree = "elements nested deeper than " + std::to_string(cap);
  const std::string tooDeepValue = "nested deeper than " + std::to_string(sim::kMaxValueNesting) + " levels";
  struct Case {
    std::string command;
    std::string error;
  };
  // Without a parent, the new element sits at depth 1, so the first element too deep is cap levels
  // of children below it. Under "win", a chain of cap−1 levels reaches depth cap+1. Under app.ax
  // (depth 0), the limit is passed at cap+1 levels. The 30000-bracket array is refused before any
  // command is read.
  const Case cases[] = {
      {std::string(30000, '[') + std::string(30000, ']'), "not a JSON object"},
      {R"({"cmd": "add-element", "pid": 10, "element": )" + chainElement(20000) + "}",
       "element" + repeat(".children[0]", cap) + ": " + tooDeepTree},
      // Under "win" (depth 1) the new element starts at depth 2.
      {R"({"cmd": "add-element", "pid": 10, "parent": "win", "element": )" + chainElement(cap - 1) + "}",
       "element" + repeat(".children[0]", cap - 1) + ": " + tooDeepTree},
      {R"({"cmd": "set-attr", "pid": 10, "element": "field", "attr": "AXValue", "value": )" +
           std::string(30000, '[') + std::string(30000, ']') + "}",
       "value: " + tooDeepValue},
      {R"({"cmd": "set-window", "number": 77, "set": {"name": )" + std::string(30000, '[') +
           std::string(30000, ']') + "}}",
       "set.name: " + tooDeepValue},
      {R"({"cmd": "add-app", "app": {"pid": 11, "ax": )" + chainElement(20000) + "}}",
       "app.ax" + repeat(".children[0]", cap + 1) + ": " + tooDeepTree},
  };
  auto& sim = useScene(kScene);
  for (const Case& c : cases) EXPECT_EQ(errorOf(sim::controlCommand(sim, c.command)), c.error) << c.error.substr(0, 80);
  // Right at the cap is fine, and the desktop still answers.
  EXPECT_EQ(errorOf(sim::controlCommand(sim, R"({"cmd": "add-element", "pid": 10, "parent": "win", "element": )" +
                                                 chainElement(cap - 2) + "}")),
            "");
  // Removing "win" also takes the deep chain added under it, and a clean reply shows the desktop
  // still answers after the refused deep commands.
  EXPECT_EQ(errorOf(sim::controlCommand(sim, R"({"cmd": "remove-element", "pid": 10, "element": "win"})")), "");
}

TEST(ControlChannel, NamesCompareByTheirWholeLength) {
  struct Case {
    const char* command;
    const char* error;  // as far as the first NUL, which the comparison below stops at
  };
  const Case cases[] = {
      {R"({"cmd": "dump\u0000x"})", "unknown command \"dump"},
      {R"({"cmd": "set-attr", "pid": 10, "element": "field\u0000x", "attr": "AXValue", "value": "no"})",
       "no element \"field"},
      {R"({"cmd": "set-app", "pid": 10, "set": {"hidden\u0000": true}})", "set.hidden"},
  };
  auto& sim = useScene(kScene);
  for (const Case& c : cases) {
    std::string error = errorOf(sim::controlCommand(sim, c.command));
    // The expected text ends at its first NUL, so only that much of the error is compared.
    EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << c.command;
    EXPECT_NE(error.find('\0'), std::string::npos) << c.command;  // the message names it whole
  }
  // An attribute whose name only starts like AXValue is another attribute.
  EXPECT_EQ(errorOf(sim::controlCommand(
                sim, R"({"cmd": "set-attr", "pid": 10, "element": "field", "attr": "AXValue\u0000x", "value": "no"})")),
            "");
  Value value;
  // The app's first child is "win", and its first child is "field", whose AXValue is still "hi".
  accessibility().axCopyAttributeValue(child(child(accessibility().axCreateApplication(10), 0), 0), "AXValue", value);
  EXPECT_EQ(*value.asString(), "hi");
}

TEST(ControlChannel, EveryDumpLoadsBackAndDumpsTheSame) {
  // References to elements that were removed, NULs in names and texts, and a deep tree.
  const std::string scene = R"({
    "apps": [{"pid": 10, "name": "Ed\u0000itor", "ax": {"attrs": {"AXFocusedUIElement": {"ref": "gone"}},
      "children": [
        {"id": "win", "role": "AXWindow", "title": "T\u0000", "windowNumber": 77,
         "attrs": {"AXLinked": [{"ref": "gone"}, {"ref": "kept"}], "AXParent": {"ref": "gone"},
                   "AX\u0000Odd": {"dict": {"k\u0000": "v\u0000w"}}},
         "children": [{"id": "gone", "children": [{"id": "inner"}]}, {"id": "kept\u0000"}, {"id": "kept"}]},
        {"id": "deep", "children": [)" + chainElement(4000) + R"(]}
      ]}}],
    "windows": [{"number": 77, "owner": 10, "bounds": [0, 0, 400, 300], "title": "T\u0000"}]
  })";
  auto& sim = useScene(scene);
  ASSERT_EQ(errorOf(sim::controlCommand(sim, R"({"cmd": "system", "set": {"idleSeconds": 0}})")), "");
  // Removing "gone" also removes its child "inner", while the references to "gone" stay in other
  // attributes.
  ASSERT_EQ(errorOf(sim::controlCommand(sim, R"({"cmd": "remove-element", "pid": 10, "element": "gone"})")), "");
  // "inner" went with "gone": it can no longer be named.
  ASSERT_EQ(errorOf(sim::controlCommand(
                sim, R"({"cmd": "set-attr", "pid": 10, "element": "kept", "attr": "AXFocused", "value": {"ref": "inner"}})")),
            "value: no element with id \"inner\"");
  auto sceneOf = [](const std::string& reply) {
    rapidjson::Document doc;
    sim::parseJsonText(reply, doc);
    EXPECT_TRUE(doc.IsObject() && doc["ok"].GetBool());
    std::string text = sim::jsonText(doc["scene"]);
    // idleSeconds moves with the clock; everything else must stay.
    std::size_t at = text.find("\"idleSeconds\"");
    // The cut text is not a whole scene any more. It is only used for comparing.
    return text.erase(at, text.find(",\"private") - at);
  };
  std::string first = sceneOf(sim::controlCommand(sim, R"({"cmd":"dump"})"));
  // A reference to a removed element is dumped as {"ref":null}.
  EXPECT_NE(first.find(R"({"ref":null})"), std::string::npos);
  EXPECT_NE(first.find("\\u0000"), std::string::npos);

  rapidjson::Document firstDoc;
  // A fresh dump is taken, because `first` had its idle span cut out and would not load.
  sim::parseJsonText(sim::controlCommand(sim, R"({"cmd":"dump"})"), firstDoc);
  std::string error;
  auto reloaded = sim::simPlatformFromScene(sim::jsonText(firstDoc["scene"]), error);
  ASSERT_TRUE(reloaded) << error.substr(0, 200);
  // The reloaded desktop dumps the same text, so nothing was lost or reordered by one round of
  // dump and load.
  EXPECT_EQ(sceneOf(sim::controlCommand(*reloaded, R"({"cmd":"dump"})")), first);

  // In the reloaded desktop a reference to a removed element is still one that is gone.
  installPlatform(std::move(reloaded));
  ElementRef window = child(accessibility().axCreateApplication(10), 0);
  Value linked, role;
  ASSERT_EQ(accessibility().axCopyAttributeValue(window, "AXLinked", linked), kAXErrorSuccess);
  ASSERT_EQ(linked.asList()->size(), 2u);
  // The first linked reference pointed at "gone", so it is a dead element. The second, "kept", is
  // a live element that has no AXRole, so it answers kAXErrorAttributeUnsupported.
  EXPECT_EQ(accessibility().axCopyAttributeValue(*(*linked.asList())[0].asElement(), "AXRole", role),
            kAXErrorInvalidUIElement);
  EXPECT_EQ(accessibility().axCopyAttributeValue(*(*linked.asList())[1].asElement(), "AXRole", role), kAXErrorAttributeUnsupported);
}


TEST(ControlChannel, NumbersThatAreNotFiniteDumpAndLoadBack) {
  // A window server may report an infinite size. The desktop holds it, and its dump must still be
  // JSON text that loads back with the same number (1.7976931348623158e308 reads as infinity).
  struct Case {
    const char* number;
    double expected;  // NaN: not a number
  };
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {"1.7976931348623158e308", kInfinity},
      {"-1.7976931348623158e308", -kInfinity},
      {"Infinity", kInfinity},
      {"-Infinity", -kInfinity},
      {"NaN", std::numeric_limits<double>::quiet_NaN()},
  };
  // NaN never compares equal to itself, so the NaN case is checked with std::isnan instead of ==.
  auto same = [](double read, double expected) { return std::isnan(expected) ? std::isnan(read) : read == expected; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    const std::string n = c.number;
    // The same number goes into the AX frame's width and the window's bounds width, so both paths
    // through dump and load are checked.
    auto& sim = useScene(R"({"apps": [{"pid": 10, "name": "Editor", "ax": {"children": [
        {"id": "win", "role": "AXWindow", "frame": [0, 0, )" + n + R"(, 300]}]}}],
      "windows": [{"number": 77, "owner": 10, "bounds": [0, 0, )" + n + R"(, 300]}]})");
    rapidjson::Document dump;
    sim::parseJsonText(sim::controlCommand(sim, R"({"cmd":"dump"})"), dump);
    ASSERT_FALSE(dump.HasParseError());
    ASSERT_TRUE(dump.IsObject() && dump.HasMember("scene"));
    sim::Desktop reloaded;
    std::string error;
    ASSERT_TRUE(sim::loadSceneJson(dump["scene"], 0, reloaded, error)) << error;
    ASSERT_TRUE(reloaded.windows.at(0).bounds);
    EXPECT_TRUE(same(reloaded.windows.at(0).bounds->width, c.expected));
    const sim::SimApp& app = reloaded.apps.at(0);
    // The "frame" given in the scene shows up on the loaded element as an AXSize attribute, whose
    // width holds the number.
    const sim::SimAttributes& attrs = app.elements.at(app.ids.at("win")).attrs;
    auto size = attrs.find("AXSize");
    ASSERT_TRUE(size != attrs.end() && size->second.asSize());
    EXPECT_TRUE(same(size->second.asSize()->width, c.expected));
  }
}

}  // namespace
}  // namespace orvel::test
