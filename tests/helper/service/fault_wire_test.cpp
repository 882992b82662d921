// Faults on the desktop while the program works, through the real program: an application that
// stops answering or quits in the middle of an act, a window that closes during a look, another
// application taking the pasteboard during a paste, a signal and a closed standard output during an
// act. Each run ends as it should, nothing is pressed or typed twice, and the program serves the
// next request.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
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

// An editor in front (pid 30, window 301) with a press counter ("count" flips 0 -> 1 on every
// press of a counted button, so one press leaves 1 and two leave 0), a button that makes the
// editor stop answering 100 ms after it is pressed, a title field and an Edit menu whose Paste has
// command-V. "Other" (pid 31, window 401) has a Quit button that counts its press and ends the
// application 20 ms later. "Slow" (pid 51, window 601) has 100 rows that take 20 ms per read.
constexpr const char* kFaultScene = R"({"displays": [{"id": 1, "bounds": [0, 0, 1512, 982], "pixelWidth": 1512}],
  "apps": [
    {"pid": 30, "name": "Editor", "bundleId": "com.example.Editor", "active": true, "ax": {"children": [
      {"id": "win", "role": "AXWindow", "title": "Notes", "windowNumber": 301, "children": [
        {"id": "stall", "role": "AXButton", "title": "Stall", "frame": [20, 60, 80, 30], "actions": ["AXPress"],
         "on": {"press": [{"cmd": "toggle", "element": "count"},
                          {"cmd": "set-app", "set": {"answering": false}, "delayMs": 100}]}},
        {"id": "count", "role": "AXStaticText", "value": 0, "frame": [120, 60, 100, 30]},
        {"id": "status", "role": "AXStaticText", "value": "Sending", "frame": [240, 60, 200, 30]},
        {"id": "title", "role": "AXTextField", "title": "Title", "value": "", "frame": [20, 100, 300, 24],
         "settable": ["AXValue", "AXFocused", "AXSelectedText"]}]},
      {"role": "AXMenuBar", "children": [
        {"role": "AXMenuBarItem", "title": "Edit", "actions": ["AXPress"], "children": [
          {"role": "AXMenu", "children": [
            {"role": "AXMenuItem", "title": "Paste", "enabled": true, "actions": ["AXPress"],
             "attrs": {"AXMenuItemCmdChar": "V"}, "on": {"press": [{"cmd": "paste"}]}}]}]}]}]}},
    {"pid": 31, "name": "Other", "bundleId": "com.example.Other", "ax": {"children": [
      {"id": "owin", "role": "AXWindow", "title": "Other", "windowNumber": 401, "children": [
        {"id": "quit", "role": "AXButton", "title": "Quit", "frame": [920, 100, 80, 30], "actions": ["AXPress"],
         "on": {"press": [{"cmd": "toggle", "pid": 30, "element": "count"},
                          {"cmd": "remove-app", "delayMs": 20}]}}]}]}},
    {"pid": 51, "name": "Slow", "bundleId": "com.example.Slow", "ax": {"children": [
      {"id": "swin", "role": "AXWindow", "title": "Rows", "windowNumber": 601, "children": [
        {"id": "list", "role": "AXList", "generate": {"rows": 100, "cells": 0, "delay": 0.02}}]}]}}],
  "windows": [{"number": 301, "owner": 30, "bounds": [0, 40, 800, 600], "title": "Notes"},
              {"number": 401, "owner": 31, "bounds": [900, 40, 400, 300], "title": "Other"},
              {"number": 601, "owner": 51, "bounds": [900, 400, 400, 300], "title": "Rows"}],
  "pasteboard": {"items": [{"public.utf8-plain-text": "mine"}], "changeCount": 4}})";

// Builds the text of one click step on a node number taken from a look's reply; for example
// clickOn(3) gives {"do":"click","element":3}, which the tests splice into a step array.
std::string clickOn(int n) { return R"({"do":"click","element":)" + std::to_string(n) + "}"; }

// The program still serves: a look at the editor answers.
void expectServing(ActServe& serve) {
  // A failure here means the fault before it left the program unable to answer a plain look at the
  // editor.
  auto reply = serve.ask("look", R"({"app":"Editor"})");
  EXPECT_TRUE(reply.IsObject() && reply.HasMember("ok") && reply["ok"].GetBool()) << toJson(reply);
}

// The Stall button counts its press and, 100 ms later, makes the editor stop answering, so the
// click itself succeeds while the wait for "Sent" after it cannot read the window.
TEST(FaultWire, AnApplicationThatStopsAnsweringDuringAnActEndsTheRunWithinItsDeadline) {
  ActServe serve(kFaultScene);
  serve.look("Editor");
  // This reply is discarded; only the sent events read after the act are checked.
  serve.sent();
  auto start = std::chrono::steady_clock::now();
  // timeoutMs 8000 is the run's deadline; the check on took allows half a second beyond it.
  serve.send(R"({"id":5,"cmd":"act","timeoutMs":8000,"args":)" +
             serve.withSnapshot("[" + clickOn(serve.number("Stall")) + R"(,{"do":"wait","for":"Sent","seconds":1}])") +
             "}");
  // collect waits up to 20 s, well past the 8 s deadline, so a run that ignores its deadline shows
  // up as a took above 8.5 rather than as a hang.
  ActRun run = serve.collect(20);
  double took = secondsSince(start);
  ASSERT_TRUE(run.reply.HasMember("ok") && run.reply["ok"].GetBool()) << toJson(run.reply);
  // Exactly two steps, the click and the wait: a run that stopped at the click or added a step
  // fails here.
  ASSERT_EQ(run.result()["steps"].Size(), 2u) << toJson(run.reply);
  EXPECT_TRUE(run.step(0)["ok"].GetBool()) << toJson(run.reply);
  // "unsure", not failed: the window could not be read, so the text being absent is not proven.
  EXPECT_STREQ(run.step(1)["outcome"].GetString(), "unsure") << "the wait could not read the window";
  EXPECT_LT(took, 8.5) << "the run outlived its deadline: " << toJson(run.reply);

  // Answering is turned back on before the checks that follow and before expectServing, which
  // looks at the editor.
  ASSERT_TRUE(serve.control(R"({"cmd":"set-app","pid":30,"set":{"answering":true}})")["ok"].GetBool());
  // One press flips count from 0 to 1; a second press by any path would flip it back to "0".
  EXPECT_EQ(serve.attribute(30, "count", "AXValue"), "1") << "pressed once";
  auto sent = serve.sent();
  for (const auto& e : sent["events"].GetArray()) {
    // An event of type 1 among the recorded events is read here as the press being repeated as
    // posted input.
    EXPECT_NE(e["type"].GetInt(), 1) << "the press was clicked again as an event: " << toJson(e);
  }
  expectServing(serve);
}

TEST(FaultWire, AWaitForATextInAnApplicationThatStopsAnsweringIsUnsure) {
  ActServe serve(kFaultScene);
  serve.look("Editor");
  serve.send(R"({"id":5,"cmd":"act","args":)" +
             serve.withSnapshot(R"([{"do":"wait","for":"Sent","seconds":1.5}])") + "}");
  // 300 ms lands inside the wait's 1.5 s, so the fault hits a wait already under way.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(serve.control(R"({"cmd":"set-app","pid":30,"set":{"answering":false}})")["ok"].GetBool());
  ActRun run = serve.collect(20);
  ASSERT_TRUE(run.reply.HasMember("ok") && run.reply["ok"].GetBool()) << toJson(run.reply);
  ASSERT_EQ(run.result()["steps"].Size(), 1u) << toJson(run.reply);
  EXPECT_STREQ(run.step(0)["outcome"].GetString(), "unsure") << toJson(run.reply);
  // The evidence text is compared exactly, so any rewording of that message breaks this check.
  EXPECT_STREQ(run.step(0)["evidence"].GetString(),
               "The window couldn't be read completely (the app isn't answering, or the window closed), so it's "
               "unclear whether \"Sent\" is there; look to check");

  ASSERT_TRUE(serve.control(R"({"cmd":"set-app","pid":30,"set":{"answering":true}})")["ok"].GetBool());
  expectServing(serve);
}

// Three ways for the Slow window to vanish mid-look: its window, its accessibility element, or the
// whole application.
TEST(FaultWire, AWindowThatClosesDuringALookEndsTheLookAndTheProgramServesOn) {
  struct Case {
    const char* name;
    const char* command;
  } cases[] = {
      {"window", R"({"cmd":"remove-window","number":601})"},
      {"element", R"({"cmd":"remove-element","pid":51,"element":"swin"})"},
      {"application", R"({"cmd":"remove-app","pid":51})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ActServe serve(kFaultScene);
    serve.send(R"({"id":1,"cmd":"look","args":{"app":"Slow"}})");
    // With 100 rows at 20 ms a read (about 2 s for all), the walk is still running 400 ms in when
    // the fault comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ASSERT_TRUE(serve.control(c.command)["ok"].GetBool());
    auto reply = serve.next(20);
    ASSERT_TRUE(reply.IsObject() && reply.HasMember("ok")) << toJson(reply);
    // Either outcome passes; a look that fails only has to name a nonempty error code.
    if (!reply["ok"].GetBool()) {
      EXPECT_FALSE(codeOf(reply).empty()) << toJson(reply);
    }
    expectServing(serve);
  }
}

// Quit counts a press on the editor's counter (pid 30) and removes Other 20 ms later, so what
// follows the click meets an application that is gone.
TEST(FaultWire, AnApplicationThatQuitsWhenPressedEndsTheStepCleanly) {
  ActServe serve(kFaultScene);
  serve.look("Other");
  serve.sent();
  ActRun run = serve.act(serve.withSnapshot("[" + clickOn(serve.number("Quit")) + R"(,{"do":"wait","seconds":0}])"));
  ASSERT_TRUE(run.reply.HasMember("ok") && run.reply["ok"].GetBool()) << toJson(run.reply);
  // At least one step, not two: the run may stop after the click once the application has gone.
  ASSERT_GE(run.result()["steps"].Size(), 1u) << toJson(run.reply);
  EXPECT_TRUE(run.step(0)["ok"].GetBool()) << toJson(run.reply);
  EXPECT_EQ(serve.attribute(30, "count", "AXValue"), "1") << "pressed once";
  auto sent = serve.sent();
  for (const auto& e : sent["events"].GetArray()) {
    EXPECT_NE(e["type"].GetInt(), 1) << "the press was clicked again as an event: " << toJson(e);
  }
  expectServing(serve);
}

// The paste puts "pasted" on the pasteboard; while it runs another writer puts "newer" there, and
// the user's old "mine" must not be restored over it.
TEST(FaultWire, APasteLeavesThePasteboardToAnotherApplicationThatWroteMeanwhile) {
  ActServe serve(kFaultScene);
  serve.look("Editor");
  serve.send(R"({"id":5,"cmd":"act","args":)" +
             serve.withSnapshot(R"([{"do":"paste","element":)" + std::to_string(serve.number("Title")) +
                                R"(,"text":"pasted"}])") +
             "}");
  // The control write must come only after the paste has put its text on the pasteboard, or it
  // would not land in the middle of the paste.
  ASSERT_TRUE(awaitPasteboard(serve.socket(), "pasted")) << "the paste never began";
  ASSERT_TRUE(serve.control(R"({"cmd":"pasteboard","write":[{"public.utf8-plain-text":"newer"}]})")["ok"].GetBool());
  ActRun run = serve.collect(20);
  ASSERT_TRUE(run.reply.HasMember("ok") && run.reply["ok"].GetBool()) << toJson(run.reply);
  EXPECT_EQ(pasteboardText(serve.socket()), "newer") << "the user's old clipboard went over the newer one";
  // The attribute comes back as JSON text, hence the quotes; one paste leaves exactly "pasted".
  EXPECT_EQ(serve.attribute(30, "title", "AXValue"), R"("pasted")") << "pasted once";
  expectServing(serve);
}

TEST(FaultWire, SIGTERMDuringAPasteInAnActPutsTheClipboardBack) {
  TempDir dir;
  std::string socket = dir.file("desktop.sock");
  // Runs as a child process so the signal ends it and not the test; the control socket lets the
  // test read the pasteboard.
  ChildProcess serve(TEST_HELPER_PATH, {"serve"},
                     {"ORVEL_SIM_SCENE=" + dir.write("scene.json", kFaultScene), "ORVEL_SIM_CONTROL=" + socket});
  ASSERT_TRUE(serve.readLine()) << "no ready event";
  // Its reply is read next to keep request and reply lines in step; the pasteboard dump checked
  // below is looked for on standard error.
  serve.send(R"({"id":1,"cmd":"test-record-at-end"})" "\n");
  ASSERT_TRUE(serve.readLine());
  // The paste step names no element, so this act needs no look or snapshot before it.
  serve.send(R"({"id":2,"cmd":"act","args":{"app":"Editor","steps":[{"do":"paste","text":"pasted"}]}})" "\n");
  ASSERT_TRUE(awaitPasteboard(socket, "pasted")) << "the paste never began";
  serve.sendSignal(SIGTERM);
  ASSERT_TRUE(serve.wait()) << "still running";
  // The process must still end by the signal itself, not by a normal exit, after putting the
  // clipboard back.
  EXPECT_EQ(serve.endingSignal(), SIGTERM);
  auto pasteboard = lastLineStarting(serve.errors(), R"({"ok":true,"items")");
  ASSERT_TRUE(pasteboard.IsObject()) << "no pasteboard on standard error: " << serve.errors();
  // The scene's own item "mine" must be back, not the "pasted" text of the interrupted step.
  EXPECT_EQ(toJson(pasteboard["items"]), R"([{"public.utf8-plain-text":"mine"}])");
}

TEST(FaultWire, StandardOutputClosedDuringAnActEndsTheProgramWithStatusZero) {
  TempDir dir;
  // No control socket is set here: the test never drives the desktop, it only closes the pipes.
  ChildProcess serve(HELPER_PATH, {"serve"}, {"ORVEL_SIM_SCENE=" + dir.write("scene.json", kFaultScene)});
  ASSERT_TRUE(serve.readLine()) << "no ready event";
  serve.send(R"({"id":1,"cmd":"act","args":{"app":"Editor","steps":[{"do":"wait","for":"Sent","seconds":1}]}})" "\n");
  // 200 ms puts the close inside the act's 1 s wait.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  serve.closeOutput();
  // This request's reply cannot be written once standard output is closed; closing input after it
  // gives the program end of input, and it must then exit with status 0 within 15 s.
  serve.send(R"({"id":2,"cmd":"status"})" "\n");
  serve.closeInput();
  EXPECT_EQ(serve.wait(15), 0);
}

}  // namespace
}  // namespace orvel::test
