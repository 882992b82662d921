// Wait steps with a text to wait for, through the real program: the step's outcome and evidence,
// a wait that runs out of time, and a cancel that lands in the middle of a long search.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "service/act_serve.h"

namespace orvel::test {
namespace {

// A mail application in front whose inbox shows a status line; "Slow" (pid 51) has a list of 200
// rows that take 20 ms each to answer, so one search of its window takes about 4 s.
constexpr const char* kMailScene = R"({"displays": [{"id": 1, "bounds": [0, 0, 1512, 982], "pixelWidth": 1512}],
  "apps": [
    {"pid": 50, "name": "Mail", "bundleId": "com.example.Mail", "active": true, "ax": {"children": [
      {"id": "win", "role": "AXWindow", "title": "Inbox", "windowNumber": 501, "children": [
        {"id": "status", "role": "AXStaticText", "value": "Sending", "frame": [20, 50, 200, 20]}]}]}},
    {"pid": 51, "name": "Slow", "bundleId": "com.example.Slow", "ax": {"children": [
      {"id": "swin", "role": "AXWindow", "title": "Rows", "windowNumber": 601, "children": [
        {"id": "list", "role": "AXList", "generate": {"rows": 200, "cells": 0, "delay": 0.02}}]}]}}],
  "windows": [{"number": 501, "owner": 50, "bounds": [0, 40, 800, 600], "title": "Inbox"},
              {"number": 601, "owner": 51, "bounds": [900, 40, 400, 300], "title": "Rows"}]})";

TEST(ActWaitWire, AWaitForATextEndsWhenTheTextAppears) {
  ActServe serve(kMailScene);
  serve.look("Mail");
  serve.send(R"({"id":5,"cmd":"act","args":)" +
             serve.withSnapshot(R"([{"do":"wait","for":"Message SENT","seconds":5}])") + "}");
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  serve.control(R"({"cmd":"set-attr","pid":50,"element":"status","attr":"AXValue","value":"Message sent"})");
  ActRun run = serve.collect();
  ASSERT_TRUE(run.reply["ok"].GetBool()) << toJson(run.reply);
  EXPECT_EQ(toJson(run.result()["steps"]),
            R"([{"n":1,"ok":true,"via":"none","outcome":"done","evidence":"\"Message SENT\" appeared in the window"}])");
}

TEST(ActWaitWire, AWaitThatRunsOutOfTimeStopsTheRunAsNoChange) {
  ActServe serve(kMailScene);
  serve.look("Mail");
  ActRun run = serve.act(serve.withSnapshot(R"([{"do":"wait","for":"Sent","seconds":0.3},{"do":"wait","seconds":0}])"));
  ASSERT_TRUE(run.reply["ok"].GetBool()) << toJson(run.reply);
  ASSERT_EQ(run.result()["steps"].Size(), 1u) << toJson(run.reply);
  EXPECT_EQ(toJson(run.result()["stopped"]),
            R"({"step":1,"code":"no-change","message":"\"Sent\" didn't appear in the window within 0.3 s"})");

  ActRun gone = serve.act(serve.withSnapshot(R"([{"do":"wait","for":"sending","gone":true,"seconds":0.3}])"));
  ASSERT_TRUE(gone.reply["ok"].GetBool()) << toJson(gone.reply);
  EXPECT_EQ(toJson(gone.result()["stopped"]),
            R"({"step":1,"code":"no-change","message":"\"sending\" was still in the window after 0.3 s"})");
}

TEST(ActWaitWire, ACancelInTheMiddleOfASearchIsAnsweredAtOnce) {
  ActServe serve(kMailScene);
  // Without a snapshot, the wait searches the application's focused window.
  serve.send(R"({"id":5,"cmd":"act","args":{"app":"Slow","steps":[{"do":"wait","for":"Meeting moved"}]}})");
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  auto cancelled = std::chrono::steady_clock::now();
  serve.send(R"({"id":6,"cmd":"cancel","args":{"target":5}})");
  ActRun run;
  for (int i = 0; i < 3; ++i) {
    run = serve.collect(10);
    if (run.reply.HasMember("id") && run.reply["id"].GetInt() == 5) break;
  }
  double answered = secondsSince(cancelled);
  ASSERT_TRUE(run.reply["ok"].GetBool()) << toJson(run.reply);
  EXPECT_EQ(toJson(run.result()["stopped"]), R"({"step":1,"code":"cancelled","message":"stopped while waiting"})");
  // A search pass takes about 4 s; the cancel is answered within an element read of it.
  EXPECT_LT(answered, 1.0);
}

}  // namespace
}  // namespace orvel::test
