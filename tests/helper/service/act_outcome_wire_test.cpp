// How an act judges and reports what its steps did, through the real program: requests the
// application never answers, a page that loads while the web area says it is busy, and real input
// that puts the pointer and the front application back.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "service/act_serve.h"

namespace orvel::test {
namespace {

// A browser in front (pid 40, window 501 at the top-left corner, one point per pixel) whose web page
// has a link that loads another page, and buttons and a field that answer late or refuse.
constexpr const char* kBrowserScene = R"({"displays": [{"id": 1, "bounds": [0, 0, 1512, 982], "pixelWidth": 1512}],
  "apps": [{"pid": 40, "name": "Browser", "bundleId": "com.example.Browser", "active": true, "ax": {"children": [
      {"id": "win", "role": "AXWindow", "title": "Start", "windowNumber": 501, "children": [
        {"id": "status", "role": "AXStaticText", "value": "Ready", "frame": [20, 50, 200, 20]},
        {"id": "slow", "role": "AXButton", "title": "Slow", "frame": [240, 50, 80, 24], "actions": ["AXPress"],
         "unanswered": ["AXPress"],
         "on": {"press": [{"cmd": "set-attr", "element": "status", "attr": "AXValue", "value": "Pressed"}]}},
        {"id": "late", "role": "AXTextField", "title": "Late", "value": "a", "frame": [340, 50, 100, 24],
         "settable": ["AXValue"], "unanswered": ["AXValue"]},
        {"id": "stiff", "role": "AXButton", "title": "Stiff", "frame": [460, 50, 80, 24],
         "actions": ["AXPress", "AXShowMenu"], "refused": ["AXShowMenu"]},
        {"id": "page", "role": "AXWebArea", "title": "Start", "frame": [0, 80, 800, 560], "children": [
          {"id": "more", "role": "AXLink", "title": "More", "frame": [20, 100, 60, 20], "actions": ["AXPress"],
           "on": {"press": [
             {"cmd": "set-attr", "element": "page", "attr": "AXElementBusy", "value": true},
             {"cmd": "set-attr", "element": "win", "attr": "AXTitle", "value": "More", "delayMs": 1500,
              "notify": ["AXTitleChanged"]},
             {"cmd": "set-attr", "element": "page", "attr": "AXElementBusy", "value": false, "delayMs": 1500}]}}]}]}]}},
    {"pid": 41, "name": "Other", "ax": {"children": [{"role": "AXWindow", "title": "Other", "windowNumber": 601}]}}],
  "windows": [{"number": 501, "owner": 40, "bounds": [0, 40, 800, 600], "title": "Start"},
              {"number": 601, "owner": 41, "bounds": [900, 40, 400, 300], "title": "Other"}]})";

std::string step(const char* kind, int element, const std::string& more = "") {
  return R"([{"do":")" + std::string(kind) + R"(","element":)" + std::to_string(element) + more + "}]";
}

TEST(ActOutcomeWire, RequestsTheApplicationDidNotAnswerAreNeverSentAgain) {
  ActServe serve(kBrowserScene);
  serve.look("Browser");
  serve.sent();
  ActRun click = serve.act(serve.withSnapshot(step("click", serve.number("Slow"))));
  ASSERT_TRUE(click.reply["ok"].GetBool()) << toJson(click.reply);
  EXPECT_EQ(toJson(click.result()["stopped"]),
            R"({"step":1,"code":"timeout","message":"The app didn't answer the click, so it wasn't sent again (it may have happened); look to check"})");
  EXPECT_STREQ(click.step(0)["via"].GetString(), "ax");
  EXPECT_EQ(serve.sentEvents(), 0u) << "no click by events after the press";
  EXPECT_EQ(serve.attribute(40, "status", "AXValue"), R"("Pressed")") << "the press did happen, once";

  ActRun value = serve.act(serve.withSnapshot(step("set_value", serve.number("Late"), R"(,"value":"b")")));
  ASSERT_TRUE(value.reply["ok"].GetBool()) << toJson(value.reply);
  EXPECT_EQ(toJson(value.result()["stopped"]),
            R"({"step":1,"code":"timeout","message":"The app didn't answer the new value, so it wasn't sent again (it may have happened); look to check"})");

  ActRun refused = serve.act(serve.withSnapshot(step("action", serve.number("Stiff"), R"(,"action":"showMenu")")));
  ASSERT_TRUE(refused.reply["ok"].GetBool()) << toJson(refused.reply);
  EXPECT_EQ(toJson(refused.result()["stopped"]),
            R"({"step":1,"code":"element-unsupported","message":"The app didn't perform that action"})");
}

TEST(ActOutcomeWire, APageThatLoadsIsWatchedWhileTheWebAreaIsBusy) {
  ActServe serve(kBrowserScene);
  serve.look("Browser");
  auto start = std::chrono::steady_clock::now();
  ActRun run = serve.act(serve.withSnapshot(step("click", serve.number("More"))));
  double seconds = secondsSince(start);
  ASSERT_TRUE(run.reply["ok"].GetBool()) << toJson(run.reply);
  // Nothing changes for 1.5 s; a watch that gave up after its usual second would say "unsure".
  EXPECT_EQ(toJson(run.step(0)),
            R"({"n":1,"ok":true,"via":"ax","outcome":"done","evidence":"The element, the focus or the window changed after this step"})");
  EXPECT_GE(seconds, 1.5);
}

TEST(ActOutcomeWire, RealInputPutsThePointerAndTheFrontApplicationBack) {
  ActServe serve(kBrowserScene);
  serve.look("Browser");
  ASSERT_TRUE(serve.control(R"({"cmd":"user","input":"pointer","to":[1000,500]})")["ok"].GetBool());
  // The user's move is over; the helper waits for a second of quiet before real input.
  ASSERT_TRUE(serve.control(R"({"cmd":"system","set":{"idleSeconds":30}})")["ok"].GetBool());
  // Another application is in front: real input brings the browser forward, and the run gives the
  // front back.
  ASSERT_TRUE(serve.control(R"({"cmd":"set-app","pid":41,"set":{"active":true}})")["ok"].GetBool());
  ASSERT_TRUE(serve.control(R"({"cmd":"set-app","pid":40,"set":{"active":false}})")["ok"].GetBool());
  serve.sent();
  ActRun run = serve.act(serve.withSnapshot(step("click", serve.number("More"), R"(,"real":true)")));
  ASSERT_TRUE(run.reply["ok"].GetBool()) << toJson(run.reply);
  EXPECT_STREQ(run.step(0)["via"].GetString(), "pointer") << toJson(run.reply);
  EXPECT_EQ(toJson(run.result()["restoredFront"]), R"({"app":"Other"})");
  auto sent = serve.sent();
  bool atLink = false;
  for (const auto& e : sent["events"].GetArray()) {
    EXPECT_STREQ(e["route"].GetString(), "hid");
    atLink = atLink || (e["type"].GetInt() == 1 && toJson(e["location"]) == "[50.0,110.0]");
  }
  EXPECT_TRUE(atLink) << toJson(sent);
  EXPECT_EQ(toJson(serve.control(R"({"cmd":"pointer"})")), R"({"ok":true,"x":1000.0,"y":500.0})");
}

}  // namespace
}  // namespace orvel::test
