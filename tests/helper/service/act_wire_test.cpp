// Whole act runs through the real program over a small desktop: the reply, the step events, and
// what the desktop recorded of the helper's input.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "service/act_serve.h"

namespace orvel::test {
namespace {

// An editor in front (pid 30, window 301 "Notes" at the top-left corner, one point per pixel, so a
// snapshot point is the screen point minus the window's origin (0, 40)) and another application
// with a window of its own (pid 31, window 401).
std::string editorScene(const std::string& editorKeys = "", const std::string& extraElements = "") {
  // The editor's press on Save writes "Saved" to status and "Notes - saved" to the window title,
  // Options answers AXShowMenu by writing "Menu" to status, and Name's setValue handler puts
  // "draft" back, so a value set there never sticks. editorKeys is spliced in after the editor's
  // "active": true and extraElements after the chip, so either text must start with a comma to
  // keep the JSON valid.
  return R"({"displays": [{"id": 1, "bounds": [0, 0, 1512, 982], "pixelWidth": 1512}],
  "apps": [{"pid": 30, "name": "Editor", "bundleId": "com.example.Editor", "active": true)" + editorKeys +
         R"(, "ax": {"children": [
      {"id": "win", "role": "AXWindow", "title": "Notes", "windowNumber": 301, "actions": ["AXRaise"], "children": [
        {"id": "save", "role": "AXButton", "title": "Save", "frame": [20, 60, 80, 30], "actions": ["AXPress"],
         "on": {"press": [{"cmd": "set-attr", "element": "status", "attr": "AXValue", "value": "Saved",
                           "notify": ["AXValueChanged"]},
                          {"cmd": "set-attr", "element": "win", "attr": "AXTitle", "value": "Notes - saved",
                           "notify": ["AXTitleChanged"]}]}},
        {"id": "status", "role": "AXStaticText", "value": "Not saved", "frame": [120, 60, 200, 30]},
        {"id": "idle", "role": "AXButton", "title": "Nothing", "frame": [340, 60, 80, 30], "actions": ["AXPress"]},
        {"id": "options", "role": "AXButton", "title": "Options", "frame": [440, 60, 80, 30],
         "actions": ["AXPress", "AXShowMenu"],
         "on": {"AXShowMenu": [{"cmd": "set-attr", "element": "status", "attr": "AXValue", "value": "Menu",
                                "notify": ["AXValueChanged"]}]}},
        {"id": "canvas", "role": "AXGroup", "title": "Canvas", "frame": [20, 100, 300, 200]},
        {"id": "size", "role": "AXTextField", "title": "Size", "value": 10, "frame": [340, 100, 100, 24],
         "settable": ["AXValue"]},
        {"id": "name", "role": "AXTextField", "title": "Name", "value": "draft", "frame": [340, 140, 200, 24],
         "settable": ["AXValue", "AXFocused"],
         "on": {"setValue": [{"cmd": "set-attr", "element": "name", "attr": "AXValue", "value": "draft"}]}},
        {"id": "list", "role": "AXScrollArea", "title": "List", "frame": [20, 320, 300, 200], "children": [
          {"id": "row", "role": "AXStaticText", "value": "Row", "frame": [20, 320, 300, 20]}]},
        {"id": "chip", "role": "AXButton", "title": "Chip", "frame": [600, 100, 60, 30], "actions": ["AXPress"],
         "draggable": true})" +
         extraElements + R"(]}]}},
    {"pid": 31, "name": "Other", "bundleId": "com.example.Other", "ax": {"children": [
      {"role": "AXWindow", "title": "Other", "windowNumber": 401, "children": [
        {"id": "far", "role": "AXButton", "title": "Far", "frame": [920, 100, 80, 30], "actions": ["AXPress"]}]}]}}],
  "windows": [{"number": 301, "owner": 30, "bounds": [0, 40, 800, 600], "title": "Notes"},
              {"number": 401, "owner": 31, "bounds": [900, 40, 400, 300], "title": "Other"}]})";
}

// Builds a one-step list that clicks snapshot element n; more goes in before the closing brace and
// must start with a comma, so clickOn(4, ",\"count\":2") gives
// [{"do":"click","element":4,"count":2}].
std::string clickOn(int n, const std::string& more = "") {
  return R"([{"do":"click","element":)" + std::to_string(n) + more + "}]";
}

TEST(ActWire, AnEmptyListAnswersNoStepsAndSendsNothing) {
  ActServe serve(editorScene());
  // The record of sent input is read once here so that the sentEvents() check below sees only what
  // this run sent.
  serve.sent();
  // The app is named directly and there is no snapshot, so no look is needed before an empty run.
  ActRun run = serve.act(R"({"app":"Editor","steps":[]})");
  ASSERT_TRUE(run.reply["ok"].GetBool()) << toJson(run.reply);
  EXPECT_EQ(toJson(run.result()), R"({"steps":[]})");
  EXPECT_TRUE(run.events.empty());
  EXPECT_EQ(serve.sentEvents(), 0u);
}

TEST(ActWire, AnElementClickIsAPressAnnouncedByOneStepEventBeforeTheReply) {
  ActServe serve(editorScene());
  serve.look("Editor");
  serve.sent();
  // number("Save") is the snapshot number that the look gave the Save button, and withSnapshot
  // ties the step list to that look.
  ActRun run = serve.act(serve.withSnapshot(clickOn(serve.number("Save"))));
  ASSERT_TRUE(run.reply["ok"].GetBool()) << toJson(run.reply);
  EXPECT_EQ(toJson(run.result()),
            R"({"steps":[{"n":1,"ok":true,"via":"ax","outcome":"done","evidence":"The element, the focus or the window changed after this step"}]})");
  ASSERT_EQ(run.events.size(), 1u);
  // The step event carries the act request's id (5), and this run sends exactly one before the
  // reply.
  EXPECT_EQ(run.events[0], R"({"event":"step","id":5,"step":1,"via":"ax"})");
  // "Saved" can only come from Save's press handler in the scene, so it proves the press reached
  // the element.
  EXPECT_EQ(serve.attribute(30, "status", "AXValue"), R"("Saved")");
  EXPECT_EQ(serve.sentEvents(), 0u) << "a press sends no events";
}

TEST(ActWire, ADoubleClickGoesAsEventsAndAButtonThatDoesNothingIsUnsureNeverNoChange) {
  ActServe serve(editorScene());
  serve.look("Editor");
  serve.sent();
  // A count of 2 can't be done as one accessibility press, so it goes out as events ("via":"app").
  // The Nothing button has no handlers, so nothing changes, and the expected outcome is "unsure"
  // and not a failure.
  ActRun run = serve.act(serve.withSnapshot(clickOn(serve.number("Nothing"), R"(,"count":2)")));
  ASSERT_TRUE(run.reply["ok"].GetBool()) << toJson(run.reply);
  const auto& step = run.step(0);
  EXPECT_TRUE(step["ok"].GetBool()) << toJson(step);
  EXPECT_STREQ(step["via"].GetString(), "app");
  EXPECT_STREQ(step["outcome"].GetString(), "unsure");
  auto sent = serve.sent();
  int presses = 0;
  for (const auto& e : sent["events"].GetArray()) {
    // Only events of type 1 are counted here, and each of them must not use the "hid" route.
    if (e["type"].GetInt() == 1) {
      ++presses;
      EXPECT_NE(std::string(e["route"].GetString()), "hid") << "a click that is not real never moves the pointer";
    }
  }
  // Through the window server's background click or posted to the process: two presses either way.
  EXPECT_EQ(presses, 2) << toJson(sent);
}

TEST(ActWire, ARightClickShowsTheMenuByAccessibilityOrElseByEvents) {
  ActServe serve(editorScene());
  serve.look("Editor");
  serve.sent();
  // Options lists AXShowMenu, so a right click is done as that action with no events, and its
  // handler writes "Menu".
  ActRun menu = serve.act(serve.withSnapshot(clickOn(serve.number("Options"), R"(,"button":"right")")));
  ASSERT_TRUE(menu.reply["ok"].GetBool()) << toJson(menu.reply);
  EXPECT_STREQ(menu.step(0)["via"].GetString(), "ax");
  EXPECT_EQ(serve.attribute(30, "status", "AXValue"), R"("Menu")");
  EXPECT_EQ(serve.sentEvents(), 0u);

  // Save has only AXPress, so the right click falls back to events. The status keeps the "Menu"
  // from the step above, which shows that Save's press handler didn't run.
  ActRun plain = serve.act(serve.withSnapshot(clickOn(serve.number("Save"), R"(,"button":"right")")));
  ASSERT_TRUE(plain.reply["ok"].GetBool()) << toJson(plain.reply);
  EXPECT_STREQ(plain.step(0)["via"].GetString(), "app") << toJson(plain.reply);
  EXPECT_EQ(serve.attribute(30, "status", "AXValue"), R"("Menu")") << "a right click never presses";
  auto sent = serve.sent();
  bool right = false;
  for (const auto& e : sent["events"].GetArray()) right = right || e["type"].GetInt() == 3;  // right button down
  EXPECT_TRUE(right) << toJson(sent);
}

TEST(ActWire, APointClickIntoAMinimizedWindowFailsBeforeAnythingIsSent) {
  ActServe serve(editorScene());
  serve.look("Editor");
  // Minimizing the window through the scene's control channel makes any point in it unreachable
  // for events.
  ASSERT_TRUE(serve.control(R"({"cmd":"set-attr","pid":30,"element":"win","attr":"AXMinimized","value":true})")["ok"]
                  .GetBool());
  serve.sent();
  // Snapshot point (60, 35) is screen point (60, 75), inside window 301's bounds, so the failure
  // comes from the minimized state and not from a point outside the window.
  ActRun run = serve.act(serve.withSnapshot(R"([{"do":"click","x":60,"y":35}])"));
  ASSERT_TRUE(run.reply["ok"].GetBool()) << toJson(run.reply);
  EXPECT_EQ(toJson(run.result()["stopped"]),
            R"({"step":1,"code":"app-hidden","message":"That app is hidden or its window is minimized, so a click at a point can't reach it; click an element, ask the user to show it, or use activate"})");
  // The failed step is reported with "via":"none" and no outcome, and it sends no step event.
  EXPECT_EQ(toJson(run.step(0)), R"({"n":1,"ok":false,"via":"none","error":"app-hidden"})");
  EXPECT_TRUE(run.events.empty());
  EXPECT_EQ(serve.sentEvents(), 0u);
}

TEST(ActWire, AStepThatIsNotAnObjectStopsTheRunInsideASuccessfulReply) {
  ActServe serve(editorScene());
  serve.look("Editor");
  ActRun run = serve.act(serve.withSnapshot(
      R"([{"do":"set_value","element":)" + std::to_string(serve.number("Size")) + R"(,"value":"12"}, 7, {"do":"wait"}])"));
  ASSERT_TRUE(run.reply["ok"].GetBool()) << toJson(run.reply);
  const auto& steps = run.result()["steps"];
  ASSERT_EQ(steps.Size(), 2u) << toJson(run.reply);
  EXPECT_TRUE(steps[0]["ok"].GetBool());
  EXPECT_EQ(toJson(steps[1]), R"({"n":2,"ok":false,"via":"ax","error":"bad-request"})");
  EXPECT_EQ(toJson(run.result()["stopped"]), R"({"step":2,"code":"bad-request","message":"not a step"})");
  ASSERT_EQ(run.events.size(), 1u) << "only the step that succeeded is announced";
  // The text "12" sent to the numeric Size field is stored as the number 12.0.
  EXPECT_EQ(serve.attribute(30, "size", "AXValue"), "12.0") << "a numeric field gets a number";
}

TEST(ActWire, AnUnreadableStepFailsAsThatStepAfterTheStepsBeforeItRan) {
  ActServe serve(editorScene());
  serve.look("Editor");
  serve.sent();
  // The count of 10000000 is outside 1 to 10. The wait at step 1 runs and succeeds, then step 2
  // fails before any event or press, so the status keeps "Not saved".
  ActRun run = serve.act(serve.withSnapshot(R"([{"do":"wait","seconds":0},{"do":"click","element":)" +
                                            std::to_string(serve.number("Save")) + R"(,"count":10000000}])"));
  ASSERT_TRUE(run.reply["ok"].GetBool()) << toJson(run.reply);
  EXPECT_EQ(toJson(run.result()["stopped"]),
            R"({"step":2,"code":"bad-request","message":"count must be from 1 to 10"})");
  EXPECT_TRUE(run.step(0)["ok"].GetBool());
  EXPECT_EQ(serve.sentEvents(), 0u);
  EXPECT_EQ(serve.attribute(30, "status", "AXValue"), R"("Not saved")");
}

TEST(ActWire, ACancelBetweenStepsStopsTheNextStepAndSkipsTheAfterReading) {
  ActServe serve(editorScene());
  serve.look("Editor");
  serve.send(R"({"id":5,"cmd":"act","args":)" +
             serve.withSnapshot(R"([{"do":"click","element":)" + std::to_string(serve.number("Nothing")) +
                                    R"(},{"do":"click","element":)" + std::to_string(serve.number("Save")) + "}]",
                                R"(,"observe":true)") +
             "}");
  // The first click is watched for about a second (nothing changes); the cancel lands in it.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  // The cancel names request 5 as its target. It arrives while the first click is still being
  // watched, so the second click is refused before it starts.
  serve.send(R"({"id":6,"cmd":"cancel","args":{"target":5}})");
  ActRun run;
  // The cancel's own reply (id 6) can come back before the act's reply, so up to three replies are
  // read until the one with id 5 turns up.
  for (int i = 0; i < 3; ++i) {
    run = serve.collect();
    if (run.reply.HasMember("id") && run.reply["id"].GetInt() == 5) break;
  }
  ASSERT_TRUE(run.reply["ok"].GetBool()) << toJson(run.reply);
  const auto& result = run.result();
  ASSERT_EQ(result["steps"].Size(), 2u) << toJson(run.reply);
  EXPECT_EQ(toJson(result["steps"][1]), R"({"n":2,"ok":false,"via":"ax","error":"cancelled"})");
  EXPECT_EQ(toJson(result["stopped"]), R"({"step":2,"code":"cancelled","message":"stopped before this step"})");
  // A cancelled run has no "after" reading, even though "observe":true asked for one.
  EXPECT_FALSE(result.HasMember("after"));
  EXPECT_EQ(serve.attribute(30, "status", "AXValue"), R"("Not saved")") << "the second click never happened";
}

TEST(ActWire, ActivateLeavesTheFrontApplicationAsTheStepsMadeIt) {
  ActServe serve(editorScene());
  // No look is done, because the app is named directly.
  ActRun run = serve.act(R"({"app":"Other","steps":[{"do":"activate"}]})");
  ASSERT_TRUE(run.reply["ok"].GetBool()) << toJson(run.reply);
  EXPECT_EQ(toJson(run.result()), R"({"steps":[{"n":1,"ok":true,"via":"none","outcome":"done"}]})");
  auto front = serve.ask("apps", "{}");
  bool otherFront = false;
  for (const auto& app : front["result"]["apps"].GetArray()) {
    // Only pid 31 is checked. A missing "front" key counts as not in front.
    if (app["pid"].GetInt() == 31) otherFront = app.HasMember("front") && app["front"].GetBool();
  }
  EXPECT_TRUE(otherFront) << toJson(front);
}

TEST(ActWire, ALastQuitStepNeverReadsTheApplicationAgain) {
  ActServe serve(editorScene());
  ActRun run = serve.act(R"({"app":"Other","observe":true,"steps":[{"do":"quit"}]})");
  ASSERT_TRUE(run.reply["ok"].GetBool()) << toJson(run.reply);
  // With "observe":true, a run whose last step quits still has no "after", because the exact match
  // allows only "steps".
  EXPECT_EQ(toJson(run.result()), R"({"steps":[{"n":1,"ok":true,"via":"none","outcome":"done"}]})");
  // The scene's dump records that a quit was asked of pid 31, so the step did reach the other
  // application.
  EXPECT_EQ(toJson(serve.control(R"({"cmd":"dump"})")["scene"]["quitRequests"]), "[31]");

  // The same observe flag on a run that doesn't quit does produce "after", so its absence above
  // comes from the quit.
  ActRun observed = serve.act(R"({"app":"Editor","observe":true,"steps":[{"do":"wait","seconds":0}]})");
  ASSERT_TRUE(observed.reply["ok"].GetBool()) << toJson(observed.reply);
  ASSERT_TRUE(observed.result().HasMember("after")) << "the comparison above can fail";
  EXPECT_STREQ(observed.result()["after"]["window"]["title"].GetString(), "Notes");
}

TEST(ActWire, TheApprovalIsProvedBeforeTheFirstStep) {
  ActServe serve(editorScene());
  serve.look("Editor");
  const std::string save = R"([{"do":"click","element":1}])";
  struct Case {
    std::string expect;
    const char* code;
    const char* message;
  };
  // Every case fails before the click on element 1. A pid of 2^32 + 30 must not match pid 30, a
  // missing or wrong bundleId is an app change, and a bundleId differing only in case gets past
  // the app check to the window check. There the wrong window number, or a missing title when the
  // window has one, fails.
  const Case cases[] = {
      {R"({"pid":31})", "element-stale", "The app changed since approval; look again"},
      {R"({"pid":4294967326})", "element-stale", "The app changed since approval; look again"},  // 2^32 + 30
      {R"({"pid":30})", "element-stale", "The app changed since approval; look again"},  // no bundle approved
      {R"({"pid":30,"bundleId":"com.example.Other"})", "element-stale", "The app changed since approval; look again"},
      {R"({"pid":30,"bundleId":"COM.EXAMPLE.EDITOR","window":{"number":302,"title":"Notes"}})", "element-stale",
       "The window changed since approval; look again"},
      {R"({"pid":30,"bundleId":"com.example.Editor","window":{"number":301}})", "element-stale",
       "The window changed since approval; look again"},  // the window has a title, the approval none
  };
  for (const Case& c : cases) {
    // Each case sends the same snapshot and step, with only the "expect" object changing.
    ActRun run = serve.act(serve.withSnapshot(save, R"(,"expect":)" + c.expect));
    EXPECT_FALSE(run.reply["ok"].GetBool()) << c.expect;
    EXPECT_EQ(codeOf(run.reply), c.code) << c.expect;
    EXPECT_EQ(messageOf(run.reply), c.message) << c.expect;
  }
  // A lowercase bundleId with the exact window number and title is accepted, so the bundleId
  // comparison ignores case.
  ActRun approved = serve.act(serve.withSnapshot(
      R"([{"do":"wait","seconds":0}])",
      R"(,"expect":{"pid":30,"bundleId":"com.example.editor","window":{"number":301,"title":"Notes"}})"));
  EXPECT_TRUE(approved.reply["ok"].GetBool()) << toJson(approved.reply);
}

TEST(ActWire, AnExpiredSnapshotIsReplacedByFindingTheApprovedElementsAgainButNeverForAPoint) {
  ActServe serve(editorScene());
  serve.look("Editor");
  int save = serve.number("Save");
  // The snapshot expires: the wall clock moves past its lifetime.
  ASSERT_TRUE(serve.control(R"({"cmd":"system","set":{"wallClockOffset":700}})")["ok"].GetBool());
  // The rebind entry lets the run find element n again by role and name ("AXButton", "Save") once
  // the snapshot is gone.
  const std::string approval =
      R"(,"expect":{"pid":30,"bundleId":"com.example.Editor","window":{"number":301,"title":"Notes"}},"rebind":[{"n":)" +
      std::to_string(save) + R"(,"role":"AXButton","name":"Save"}])";
  // A point can't be found again by role and name, so a point step fails with snapshot-gone even
  // with an approval and a rebind list.
  ActRun point = serve.act(serve.withSnapshot(R"([{"do":"click","x":60,"y":35}])", approval));
  EXPECT_EQ(codeOf(point.reply), "snapshot-gone") << toJson(point.reply);
  EXPECT_EQ(messageOf(point.reply), "That snapshot is gone; look again with computer_look");

  ActRun without = serve.act(serve.withSnapshot(clickOn(save)));
  EXPECT_EQ(codeOf(without.reply), "snapshot-gone") << "without an approval nothing can be found again";

  // With the approval, the expired number for Save is found again and pressed, and the status
  // proves it.
  ActRun element = serve.act(serve.withSnapshot(clickOn(save), approval));
  ASSERT_TRUE(element.reply["ok"].GetBool()) << toJson(element.reply);
  EXPECT_TRUE(element.step(0)["ok"].GetBool()) << toJson(element.reply);
  EXPECT_EQ(serve.attribute(30, "status", "AXValue"), R"("Saved")");
}

TEST(ActWire, ScrollDragSetValueAndAction) {
  ActServe serve(editorScene());
  serve.look("Editor");
  serve.sent();
  // Snapshot point (100, 300) is screen point (100, 340), inside the list's frame from y 320 to
  // 520, so the scroll lands on the list.
  ActRun scroll = serve.act(serve.withSnapshot(R"([{"do":"scroll","x":100,"y":300,"amount":3}])"));
  ASSERT_TRUE(scroll.reply["ok"].GetBool()) << toJson(scroll.reply);
  EXPECT_STREQ(scroll.step(0)["via"].GetString(), "app") << toJson(scroll.reply);
  auto sent = serve.sent();
  int lines = 0;
  // Events of type 22 are counted as scroll lines, one per unit of amount.
  for (const auto& e : sent["events"].GetArray()) lines += e["type"].GetInt() == 22;
  EXPECT_EQ(lines, 3) << toJson(sent);
  // Three lines moved the row from y 320 to 290, which is 10 points a line.
  EXPECT_EQ(serve.attribute(30, "row", "AXPosition"), R"({"point":[20.0,290.0]})")
      << "three lines down move the list up 30 points";

  // Chip is marked draggable in the scene, so the drag goes through the pointer ("via":"pointer"),
  // and the evidence is that the item moved.
  ActRun drag = serve.act(serve.withSnapshot(R"([{"do":"drag","element":)" + std::to_string(serve.number("Chip")) +
                                             R"(,"to":{"x":700,"y":200}}])"));
  ASSERT_TRUE(drag.reply["ok"].GetBool()) << toJson(drag.reply);
  EXPECT_EQ(toJson(drag.step(0)),
            R"({"n":1,"ok":true,"via":"pointer","outcome":"done","evidence":"The dragged item moved"})");

  ActRun value = serve.act(serve.withSnapshot(R"([{"do":"set_value","element":)" +
                                              std::to_string(serve.number("Size")) + R"(,"value":12.5}])"));
  ASSERT_TRUE(value.reply["ok"].GetBool()) << toJson(value.reply);
  EXPECT_EQ(toJson(value.step(0)),
            R"({"n":1,"ok":true,"via":"ax","outcome":"done","evidence":"Read the new value back from the element"})");
  // Given as a JSON number, 12.5 is stored as 12.5 in the numeric field.
  EXPECT_EQ(serve.attribute(30, "size", "AXValue"), "12.5") << "a numeric field gets the number";

  ActRun action = serve.act(serve.withSnapshot(R"([{"do":"action","element":)" +
                                               std::to_string(serve.number("Options")) + R"(,"action":"showMenu"}])"));
  ASSERT_TRUE(action.reply["ok"].GetBool()) << toJson(action.reply);
  EXPECT_STREQ(action.step(0)["via"].GetString(), "ax");
  EXPECT_EQ(serve.attribute(30, "status", "AXValue"), R"("Menu")");

  ActRun missing = serve.act(serve.withSnapshot(R"([{"do":"action","element":)" +
                                                std::to_string(serve.number("Save")) + R"(,"action":"zoom"}])"));
  EXPECT_EQ(toJson(missing.result()["stopped"]),
            R"({"step":1,"code":"element-unsupported","message":"That element has no action zoom; it has: AXPress"})");
}

TEST(ActWire, AValueTheApplicationIgnoresIsTheNoChangeFailure) {
  ActServe serve(editorScene());
  serve.look("Editor");
  ActRun run = serve.act(serve.withSnapshot(R"([{"do":"set_value","element":)" +
                                            std::to_string(serve.number("Name")) + R"(,"value":"final"}])"));
  ASSERT_TRUE(run.reply["ok"].GetBool()) << toJson(run.reply);
  EXPECT_EQ(toJson(run.step(0)),
            R"({"n":1,"ok":false,"via":"ax","outcome":"no_change","evidence":"The element still shows its old value","error":"no-change"})");
  EXPECT_EQ(toJson(run.result()["stopped"]),
            R"({"step":1,"code":"no-change","message":"The element still shows its old value"})");
  EXPECT_TRUE(run.events.empty());
}

}  // namespace
}  // namespace orvel::test
