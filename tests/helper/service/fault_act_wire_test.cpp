// More faults on the desktop while the program works, through the real program: an application
// that stops answering in the middle of a look, a window that closes during a look whose snapshot
// an act then uses, and SIGTERM in the middle of an act that took the front from another
// application (with real input, which also moved the pointer, or through a step whose effect
// brought the application forward later). Each run ends as it should, nothing is pressed twice,
// and what the act changed is put back before the process goes.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "service/act_serve.h"
#include "service/desktop_record.h"
#include "support/child_process.h"
#include "support/control_socket.h"
#include "support/json.h"
#include "support/temp_dir.h"

namespace orvel::test {
namespace {

// "Other" (pid 31, window 401) is in front and the pointer rests on its window, the user idle.
// "Editor" (pid 30, window 301) is behind it, with a press counter ("count" flips 0 -> 1 on every
// press of Ping, so one press leaves 1 and two leave 0) and a button Later whose press brings the
// editor forward 1.2 s later (after its step's watch has ended). "Slow" (pid 51, window 601) has
// 40 rows that take 20 ms per read.
constexpr const char* kScene = R"({"displays": [{"id": 1, "bounds": [0, 0, 1512, 982], "pixelWidth": 1512}],
  "system": {"idleSeconds": 30},
  "apps": [
    {"pid": 30, "name": "Editor", "bundleId": "com.example.Editor", "ax": {"children": [
      {"id": "win", "role": "AXWindow", "title": "Notes", "windowNumber": 301, "children": [
        {"id": "ping", "role": "AXButton", "title": "Ping", "frame": [20, 60, 80, 30], "actions": ["AXPress"],
         "on": {"press": [{"cmd": "toggle", "element": "count"}]}},
        {"id": "later", "role": "AXButton", "title": "Later", "frame": [120, 60, 80, 30], "actions": ["AXPress"],
         "on": {"press": [{"cmd": "toggle", "element": "count"},
                          {"cmd": "set-app", "pid": 31, "set": {"active": false}, "delayMs": 1200},
                          {"cmd": "set-app", "set": {"active": true}, "delayMs": 1200}]}},
        {"id": "count", "role": "AXStaticText", "value": 0, "frame": [220, 60, 100, 30]}]}]}},
    {"pid": 31, "name": "Other", "bundleId": "com.example.Other", "active": true, "ax": {"children": [
      {"id": "owin", "role": "AXWindow", "title": "Other", "windowNumber": 401}]}},
    {"pid": 51, "name": "Slow", "bundleId": "com.example.Slow", "ax": {"children": [
      {"id": "swin", "role": "AXWindow", "title": "Rows", "windowNumber": 601, "children": [
        {"id": "list", "role": "AXList", "generate": {"rows": 40, "cells": 0, "delay": 0.02}}]}]}}],
  "windows": [{"number": 401, "owner": 31, "bounds": [900, 40, 400, 300], "title": "Other"},
              {"number": 301, "owner": 30, "bounds": [0, 40, 800, 600], "title": "Notes"},
              {"number": 601, "owner": 51, "bounds": [900, 400, 400, 300], "title": "Rows"}]})";

// The pid of the active application in a dump of the desktop, or 0.
int activePid(const rapidjson::Value& dump) {
  int active = 0;
  for (const auto& app : dump["scene"]["apps"].GetArray()) {
    if (app.HasMember("active") && app["active"].GetBool()) active = app["pid"].GetInt();
  }
  return active;
}

// The scene value of an element's attribute in a dump, as JSON text; empty when it has none.
std::string attributeIn(const rapidjson::Value& element, const std::string& id, const std::string& attr) {
  if (element.HasMember("id") && element["id"].GetString() == id) {
    return element.HasMember("attrs") && element["attrs"].HasMember(attr.c_str()) ? toJson(element["attrs"][attr.c_str()])
                                                                                  : "";
  }
  if (!element.HasMember("children")) return "";
  for (const auto& child : element["children"].GetArray()) {
    std::string found = attributeIn(child, id, attr);
    if (!found.empty()) return found;
  }
  return "";
}

// The number of the node with that name in a look's reply; 0 when none.
int numberIn(const rapidjson::Document& look, const std::string& name) {
  for (const auto& node : look["result"]["nodes"].GetArray()) {
    if (node.HasMember("name") && node["name"].GetString() == name && node.HasMember("n")) return node["n"].GetInt();
  }
  return 0;
}

int rowsIn(const rapidjson::Document& look) {
  int rows = 0;
  for (const auto& node : look["result"]["nodes"].GetArray()) rows += node["role"] == "AXRow" ? 1 : 0;
  return rows;
}

TEST(FaultActWire, AnApplicationThatStopsAnsweringDuringALookEndsTheLookAndTheProgramServesOn) {
  ActServe serve(kScene);
  auto start = std::chrono::steady_clock::now();
  serve.send(R"({"id":1,"cmd":"look","timeoutMs":15000,"args":{"app":"Slow"}})");
  std::this_thread::sleep_for(std::chrono::milliseconds(600));  // the warm-up is over and rows are being read
  ASSERT_TRUE(serve.control(R"({"cmd":"set-app","pid":51,"set":{"answering":false}})")["ok"].GetBool());
  auto reply = serve.next(30);
  double took = secondsSince(start);
  ASSERT_TRUE(reply.IsObject() && reply.HasMember("ok")) << toJson(reply);
  // The walk gives up on its own time (4 s by default): the rows read before are the answer, cut.
  ASSERT_TRUE(reply["ok"].GetBool()) << toJson(reply);
  EXPECT_STREQ(reply["result"]["cut"].GetString(), "seconds") << toJson(reply);
  EXPECT_LT(rowsIn(reply), 40) << "the look began after the application stopped answering, or read it whole";
  EXPECT_LT(took, 15.5) << "the look outlived its deadline";

  // The program serves on: a look at another application answers at once.
  auto other = serve.ask("look", R"({"app":"Editor"})", 5);
  EXPECT_TRUE(other.IsObject() && other.HasMember("ok") && other["ok"].GetBool()) << toJson(other);
  // Once the application answers again, it can be read whole.
  ASSERT_TRUE(serve.control(R"({"cmd":"set-app","pid":51,"set":{"answering":true}})")["ok"].GetBool());
  auto again = serve.ask("look", R"({"app":"Slow"})");
  ASSERT_TRUE(again.IsObject() && again.HasMember("ok") && again["ok"].GetBool()) << toJson(again);
  EXPECT_FALSE(again["result"].HasMember("cut")) << toJson(again["result"]);
  EXPECT_EQ(rowsIn(again), 40);
}

// A window that closes while a look walks it: the walk never fails (an element that no longer
// answers adds nothing), so the look answers with what it read before, maybe nothing, and the
// snapshot it stored leads an act nowhere: its step fails as stale, and nothing is sent.
TEST(FaultActWire, AnActOnTheSnapshotOfAWindowThatClosedDuringTheLookSendsNothing) {
  ActServe serve(kScene);
  serve.send(R"({"id":1,"cmd":"look","args":{"app":"Slow"}})");
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  ASSERT_TRUE(serve.control(R"({"cmd":"remove-element","pid":51,"element":"swin"})")["ok"].GetBool());
  auto look = serve.next(20);
  ASSERT_TRUE(look.IsObject() && look.HasMember("ok") && look["ok"].GetBool()) << toJson(look);
  EXPECT_LT(rowsIn(look), 40) << "read whole: the window closed after the look";
  serve.sent();
  ActRun run = serve.act(R"({"snapshot":")" + std::string(look["result"]["snapshot"].GetString()) +
                         R"(","steps":[{"do":"click","element":1}]})");
  ASSERT_TRUE(run.reply.HasMember("ok") && run.reply["ok"].GetBool()) << toJson(run.reply);
  EXPECT_EQ(toJson(run.result()["stopped"]["code"]), R"("element-stale")") << toJson(run.reply);
  EXPECT_EQ(serve.sentEvents(), 0u);
}

// The pointer as the desktop has it now.
std::string pointerAt(const std::string& socket) { return control(socket, R"({"cmd":"pointer"})"); }

// Waits (at most 5 s) until `done` holds; answers whether it did.
template <typename Done>
bool waitUntil(Done done) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// SIGTERM in the middle of an act that took the front from Other: while it waits after a real
// click, while it waits after a press whose effect brought the editor forward late, and in the
// middle of a real drag (the pointer away from where the user left it). The process ends as killed
// by the signal, and before it goes, the front goes back to Other and the pointer to where the user
// left it; nothing was pressed twice.
TEST(FaultActWire, SIGTERMDuringAnActPutsTheFrontApplicationAndThePointerBack) {
  constexpr const char* kUsersPointer = R"({"ok":true,"x":1000.0,"y":100.0})";
  struct Case {
    const char* name;
    const char* button;
    const char* step;        // the first step, after its element's number
    bool duringTheStep;      // the signal comes while the first step moves the pointer
  } cases[] = {
      {"after a real click", "Ping", R"(,"do":"click","real":true})", false},
      {"after a step whose effect came late", "Later", R"(,"do":"click"})", false},
      {"during a real drag", "Ping", R"(,"do":"drag","to":{"x":400,"y":300}})", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string socket = dir.file("desktop.sock");
    ChildProcess serve(TEST_HELPER_PATH, {"serve"},
                       {"ORVEL_SIM_SCENE=" + dir.write("scene.json", kScene), "ORVEL_SIM_CONTROL=" + socket});
    ASSERT_TRUE(serve.readLine()) << "no ready event";
    serve.send(R"({"id":1,"cmd":"test-record-at-end"})" "\n");
    ASSERT_TRUE(serve.readLine());
    ASSERT_EQ(control(socket, R"({"cmd":"user","input":"pointer","to":[1000,100]})"), R"({"ok":true})");
    ASSERT_EQ(control(socket, R"({"cmd":"system","set":{"idleSeconds":30}})"), R"({"ok":true})");
    serve.send(R"({"id":2,"cmd":"look","args":{"app":"Editor"}})" "\n");
    auto look = parseJson(serve.readLine().value_or("{}"));
    ASSERT_TRUE(look.IsObject() && look.HasMember("ok") && look["ok"].GetBool()) << toJson(look);
    int button = numberIn(look, c.button);
    ASSERT_GT(button, 0);

    serve.send(R"({"id":3,"cmd":"act","args":{"snapshot":")" + std::string(look["result"]["snapshot"].GetString()) +
               R"(","steps":[{"element":)" + std::to_string(button) + c.step +
               R"(,{"do":"wait","for":"Never","seconds":20}]}})" "\n");
    if (c.duringTheStep) {
      ASSERT_TRUE(waitUntil([&] { return pointerAt(socket) != kUsersPointer; })) << "the drag never began";
    } else {
      auto event = parseJson(serve.readLine(10).value_or("{}"));
      ASSERT_TRUE(event.IsObject() && event.HasMember("event")) << "no step event: " << toJson(event);
      // The editor has taken the front from Other (at once with real input, 1.2 s after the
      // press otherwise), while the wait goes on.
      ASSERT_TRUE(waitUntil([&] { return activePid(parseJson(control(socket, R"({"cmd":"dump"})"))) == 30; }))
          << "the editor never came forward";
    }
    serve.sendSignal(SIGTERM);
    ASSERT_TRUE(serve.wait()) << "still running";
    EXPECT_EQ(serve.endingSignal(), SIGTERM);

    std::string errors = serve.errors();
    auto dump = lastLineStarting(errors, R"({"ok":true,"scene")");
    ASSERT_TRUE(dump.IsObject()) << "no desktop on standard error: " << errors;
    EXPECT_EQ(activePid(dump), 31) << "the front was not given back to Other";
    EXPECT_EQ(toJson(lastLineStarting(errors, R"({"ok":true,"x")")), kUsersPointer) << "the pointer was not put back";
    auto record = lastLineStarting(errors, R"({"ok":true,"events")");
    ASSERT_TRUE(record.IsObject()) << errors;
    int presses = 0;
    for (const auto& e : record["events"].GetArray()) presses += e["type"].GetInt() == 1 ? 1 : 0;
    EXPECT_LE(presses, 1) << "pressed twice: " << toJson(record["events"]);
    if (!c.duringTheStep) {
      EXPECT_EQ(attributeIn(dump["scene"]["apps"][0]["ax"], "count", "AXValue"), "1") << "pressed once";
    }
  }
}

}  // namespace
}  // namespace orvel::test
