// Waiting for a text in a window: what one pass finds (texts searched, case ignored, limits,
// elements that do not answer), how the passes repeat until the text appears or goes, what a wait
// that runs out of time says, and how a cancel or the job's deadline ends it in the middle of a pass.
#include "verify/wait_for.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <rapidjson/document.h>

#include "ax/scene_elements.h"
#include "input/running_job.h"
#include "platform/clocks.h"
#include "service/job_control.h"
#include "support/sim_fixture.h"
#include "verify/text_search.h"
#include "verify/watch_scene.h"

namespace orvel::test {
namespace {

Step waitStep(const std::string& text, std::optional<double> seconds = std::nullopt, bool gone = false) {
  Step step;
  step.isObject = true;
  step.kind = StepKind::Wait;
  step.kindText = "wait";
  step.waitFor = text;
  step.seconds = seconds;
  step.gone = gone;
  return step;
}

struct Waited {
  std::optional<Outcome> outcome;
  std::string evidence;
  ErrorValue err;
  double seconds = 0;  // how long the wait took
};

Waited waitIn(pid_t pid, const ElementRef& window, const Step& step) {
  Waited w;
  const double start = clocks().mediaTime();
  w.outcome = waitFor(pid, window, step, w.evidence, w.err);
  w.seconds = clocks().mediaTime() - start;
  return w;
}

void expectOutcome(const Waited& w, Outcome outcome, const std::string& evidence) {
  ASSERT_TRUE(w.outcome.has_value()) << w.err.code << ": " << w.err.message;
  EXPECT_STREQ(outcomeName(*w.outcome), outcomeName(outcome));
  EXPECT_EQ(w.evidence, evidence);
}

void expectStopped(const Waited& w, const char* code) {
  EXPECT_FALSE(w.outcome.has_value());
  EXPECT_EQ(w.err.code, code);
  EXPECT_EQ(w.err.message, "stopped while waiting");
  EXPECT_EQ(w.evidence, "");
}

// A document window whose texts sit in every place the search looks: titles, values and
// descriptions, content and visible children listed apart from the children ("aside" and "shown"
// are reachable only through those lists), a number value, a child that no longer exists, and
// slots that hold error values. The button's press is whatever a case needs.
std::string docScene(const std::string& onPress = "[]", const std::string& extraChildren = "") {
  return R"({"apps": [{"pid": 10, "name": "Editor", "active": true, "ax": {"children": [
    {"id": "win", "role": "AXWindow", "title": "Report", "children": [
      {"id": "status", "role": "AXStaticText", "value": "saved"},
      {"id": "fruit", "role": "AXStaticText", "value": "ÄPFEL und Birnen"},
      {"id": "icon", "role": "AXImage", "description": "Printer icon"},
      {"id": "stepper", "role": "AXIncrementor", "value": 42},
      {"id": "list", "role": "AXList", "attrs": {
         "AXContents": [{"ref": "aside"}], "AXVisibleChildren": [{"ref": "shown"}, {"ref": null}]}},
      {"id": "quiet", "role": "AXGroup", "attrs": {"AXDescription": {"error": -25212}}},
      {"id": "go", "role": "AXButton", "title": "Go", "actions": ["AXPress"], "on": {"press": )" +
         onPress + "}}" + extraChildren + R"(
    ]},
    {"id": "other", "role": "AXWindow", "title": "Elsewhere", "children": [
      {"id": "aside", "role": "AXStaticText", "value": "Listed as content"},
      {"id": "shown", "role": "AXStaticText", "title": "Listed as visible"}]}
  ]}}]})";
}

struct SearchCase {
  const char* what;
  const char* text;  // in the step's own letter case
  bool gone;
  Outcome outcome;
  const char* evidence;
};

// One pass decides each of these: the text is found at once, or the wait runs out after 0.1 s.
TEST(WaitFor, WhatOnePassFinds) {
  const SearchCase cases[] = {
      {"a value, in another letter case", "Saved", false, Outcome::Done, "\"Saved\" appeared in the window"},
      {"the window's title", "REPORT", false, Outcome::Done, "\"REPORT\" appeared in the window"},
      {"a description", "printer", false, Outcome::Done, "\"printer\" appeared in the window"},
      {"part of a value beyond ASCII, upper case", "äpfel UND", false, Outcome::Done,
       "\"äpfel UND\" appeared in the window"},
      {"a content child listed apart", "listed as content", false, Outcome::Done,
       "\"listed as content\" appeared in the window"},
      {"a visible child listed apart", "Listed as VISIBLE", false, Outcome::Done,
       "\"Listed as VISIBLE\" appeared in the window"},
      {"a number value is not searched", "42", false, Outcome::NoChange,
       "\"42\" didn't appear in the window within 0.1 s"},
      {"a text in another window", "Elsewhere", false, Outcome::NoChange,
       "\"Elsewhere\" didn't appear in the window within 0.1 s"},
      {"gone, never there", "Draft", true, Outcome::Done, "\"Draft\" is gone from the window"},
      {"gone, still there", "SAVED", true, Outcome::NoChange, "\"SAVED\" was still in the window after 0.1 s"},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto& sim = useScene(docScene());
    RunningJob job;
    Waited w = waitIn(10, sceneElement(sim, 10, "win"), waitStep(c.text, 0.1, c.gone));
    expectOutcome(w, c.outcome, c.evidence);
  }
}

TEST(WaitFor, ATextAlreadyThereIsDoneAfterTheFirstPassWithoutPausing) {
  auto& sim = useScene(docScene());
  RunningJob job;
  Waited w = waitIn(10, sceneElement(sim, 10, "win"), waitStep("saved"));
  expectOutcome(w, Outcome::Done, "\"saved\" appeared in the window");
  EXPECT_LT(w.seconds, kWaitForPollMs / 1000.0);  // no pause between passes was needed
}

// The application changes the window 300 ms into the wait; later passes see it.
TEST(WaitFor, PassesRepeatUntilTheTextAppearsOrGoes) {
  {
    auto& sim = useScene(docScene(
        R"([{"cmd": "set-attr", "element": "status", "attr": "AXValue", "value": "Upload complete", "delayMs": 300}])"));
    RunningJob job;
    press(sim, 10, "go");
    Waited w = waitIn(10, sceneElement(sim, 10, "win"), waitStep("upload COMPLETE", 3));
    expectOutcome(w, Outcome::Done, "\"upload COMPLETE\" appeared in the window");
  }
  {
    auto& sim = useScene(docScene(R"([{"cmd": "remove-element", "element": "status", "delayMs": 300}])"));
    RunningJob job;
    press(sim, 10, "go");
    Waited w = waitIn(10, sceneElement(sim, 10, "win"), waitStep("Saved", 3, true));
    expectOutcome(w, Outcome::Done, "\"Saved\" is gone from the window");
  }
}

TEST(WaitFor, SecondsAreHeldToTheirRange) {
  struct Case {
    const char* step;
    double seconds;
  };
  const Case cases[] = {
      {R"({"do": "wait", "for": "x"})", 10},
      {R"({"do": "wait", "for": "x", "seconds": 0})", 0.1},
      {R"({"do": "wait", "for": "x", "seconds": -3})", 0.1},
      {R"({"do": "wait", "for": "x", "seconds": 60})", 10},
      {R"({"do": "wait", "for": "x", "seconds": 2.5})", 2.5},
      {R"({"do": "wait", "for": "x", "seconds": "5"})", 10},
      {R"({"do": "wait", "for": "x", "seconds": null})", 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    rapidjson::Document doc;
    doc.Parse(c.step);
    ASSERT_FALSE(doc.HasParseError());
    EXPECT_EQ(waitForSeconds(readStep(doc, 1)), c.seconds);
  }
}

TEST(WaitFor, AWaitThatRunsOutOfTimeSaysWhatTheLastPassFound) {
  struct Case {
    PollResult last;
    bool gone;
    double seconds;
    Outcome outcome;
    const char* evidence;
  };
  const Case cases[] = {
      {PollResult::Absent, false, 10, Outcome::NoChange, "\"Saved\" didn't appear in the window within 10 s"},
      {PollResult::Absent, false, 2.5, Outcome::NoChange, "\"Saved\" didn't appear in the window within 2.5 s"},
      {PollResult::Absent, false, 0.1, Outcome::NoChange, "\"Saved\" didn't appear in the window within 0.1 s"},
      {PollResult::Found, true, 10, Outcome::NoChange, "\"Saved\" was still in the window after 10 s"},
      {PollResult::Found, true, 0.1, Outcome::NoChange, "\"Saved\" was still in the window after 0.1 s"},
      {PollResult::TooLarge, false, 10, Outcome::Unsure,
       "The window is too large to search completely for \"Saved\"; look to check"},
      {PollResult::TooLarge, true, 10, Outcome::Unsure,
       "The window is too large to search completely for \"Saved\"; look to check"},
      {PollResult::Unreadable, false, 10, Outcome::Unsure,
       "The window couldn't be read completely (the app isn't answering, or the window closed), so it's unclear "
       "whether \"Saved\" is there; look to check"},
      {PollResult::Unreadable, true, 2.5, Outcome::Unsure,
       "The window couldn't be read completely (the app isn't answering, or the window closed), so it's unclear "
       "whether \"Saved\" is there; look to check"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.evidence);
    std::string evidence;
    EXPECT_STREQ(outcomeName(waitTimedOut(c.last, "Saved", c.gone, c.seconds, evidence)), outcomeName(c.outcome));
    EXPECT_EQ(evidence, c.evidence);
  }
}

// 1500 rows of two cells, each with its text: 7500 elements below the window, more than a pass
// reads. Row r's texts hold "r<r>c1" and "r<r>c2".
constexpr const char* kLargeTable = R"({"apps": [{"pid": 10, "name": "Sheets", "active": true, "ax": {"children": [
    {"id": "win", "role": "AXWindow", "title": "Budget", "children": [
      {"id": "table", "role": "AXTable", "generate": {"rows": 1500, "cells": 2}}]}]}}]})";

TEST(WaitFor, AWindowLargerThanAPassReadsIsTooLarge) {
  const SearchCase cases[] = {
      {"a text within the first 4000 elements", "R12C2", false, Outcome::Done, "\"R12C2\" appeared in the window"},
      {"a text past them", "r1500c2", false, Outcome::Unsure,
       "The window is too large to search completely for \"r1500c2\"; look to check"},
      {"gone, a text that is nowhere", "Total", true, Outcome::Unsure,
       "The window is too large to search completely for \"Total\"; look to check"},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto& sim = useScene(kLargeTable);
    RunningJob job;
    Waited w = waitIn(10, sceneElement(sim, 10, "win"), waitStep(c.text, 0.1, c.gone));
    expectOutcome(w, c.outcome, c.evidence);
  }
}

TEST(TextSearch, ReadsAtMost4000ElementsAnd40LevelsDown) {
  {
    auto& sim = useScene(kLargeTable);
    RunningJob job;
    TextSearch search;
    EXPECT_FALSE(containsText(sceneElement(sim, 10, "win"), "r1500c2", 0, search));
    EXPECT_TRUE(search.tooLarge);
    EXPECT_FALSE(search.unreadable);
    EXPECT_LE(search.budget, 0);
  }
  {
    // Listed both as children and as visible children: each element is read once from its parent.
    auto& sim = useScene(R"({"apps": [{"pid": 10, "ax": {"children": [{"id": "win", "role": "AXWindow",
        "attrs": {"AXVisibleChildren": [{"ref": "b"}, {"ref": "a"}, {"ref": "b"}]}, "children": [
          {"id": "a", "role": "AXStaticText"}, {"id": "b", "role": "AXStaticText"}]}]}}]})");
    RunningJob job;
    TextSearch search;
    EXPECT_FALSE(containsText(sceneElement(sim, 10, "win"), "nowhere", 0, search));
    EXPECT_EQ(search.budget, kSearchBudget - 3);
  }
  struct Case {
    int levels;  // groups between the window and the text
    bool found;
  };
  for (Case c : {Case{39, true}, Case{40, false}}) {
    SCOPED_TRACE(c.levels);
    // The window is depth 0, so the text lies at depth levels + 1.
    auto& sim = useScene(R"({"apps": [{"pid": 10, "ax": {"children": [{"id": "win", "role": "AXWindow", "children": [)" +
                         nestedInGroups(c.levels, R"({"role": "AXStaticText", "value": "deep"})") + "]}]}}]}");
    RunningJob job;
    TextSearch search;
    EXPECT_EQ(containsText(sceneElement(sim, 10, "win"), "deep", 0, search), c.found);
    EXPECT_EQ(search.tooLarge, !c.found);
  }
}

TEST(TextSearch, WhatDidNotAnswerMakesThePassUnreadable) {
  struct Case {
    const char* what;
    const char* extraChild;
    bool unreadable;
  };
  const Case cases[] = {
      {"a title that could not be read", R"({"role": "AXGroup", "attrs": {"AXTitle": {"error": -25204}}})", true},
      {"children the application failed to list", R"({"role": "AXGroup", "attrs": {"AXChildren": {"error": -25200}}})",
       true},
      {"an attribute without a value", R"({"role": "AXGroup", "attrs": {"AXValue": {"error": -25212}}})", false},
      // The list of "list" names a child that no longer exists (it vanished during the search).
      {"nothing more", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto& sim = useScene(docScene("[]", *c.extraChild ? std::string(", ") + c.extraChild : ""));
    RunningJob job;
    TextSearch search;
    EXPECT_FALSE(containsText(sceneElement(sim, 10, "win"), "nowhere", 0, search));
    EXPECT_EQ(search.unreadable, c.unreadable);
    EXPECT_FALSE(search.tooLarge);
  }
}

TEST(WaitFor, AWindowThatCannotBeReadIsUnsure) {
  const char* unclear =
      "The window couldn't be read completely (the app isn't answering, or the window closed), so it's unclear "
      "whether \"Upload complete\" is there; look to check";
  {
    // The application stops answering 200 ms into the wait.
    auto& sim = useScene(docScene(R"([{"cmd": "set-app", "set": {"answering": false}, "delayMs": 200}])"));
    accessibility().axSetMessagingTimeout(accessibility().axCreateSystemWide(), 0.1f);
    RunningJob job;
    press(sim, 10, "go");
    Waited w = waitIn(10, sceneElement(sim, 10, "win"), waitStep("Upload complete", 0.8));
    expectOutcome(w, Outcome::Unsure, unclear);
  }
  {
    // The window closes 200 ms into the wait.
    auto& sim = useScene(docScene(R"([{"cmd": "remove-element", "element": "win", "delayMs": 200}])"));
    RunningJob job;
    press(sim, 10, "go");
    Waited w = waitIn(10, sceneElement(sim, 10, "win"), waitStep("Upload complete", 0.8));
    expectOutcome(w, Outcome::Unsure, unclear);
  }
  {
    // Waiting for it to go does not take a window that cannot be read for one without the text.
    auto& sim = useScene(docScene(R"([{"cmd": "set-app", "set": {"answering": false}}])"));
    accessibility().axSetMessagingTimeout(accessibility().axCreateSystemWide(), 0.1f);
    RunningJob job;
    press(sim, 10, "go");
    Waited w = waitIn(10, sceneElement(sim, 10, "win"), waitStep("Upload complete", 0.3, true));
    expectOutcome(w, Outcome::Unsure, unclear);
  }
}

// Without a window of its own the wait searches the focused window at every pass: a dialog that
// opens in front 300 ms into the wait is searched from then on.
TEST(WaitFor, WithoutAWindowTheFocusedWindowIsSearchedAtEveryPass) {
  const std::string opensDialog =
      R"([{"cmd": "add-element", "index": 0, "delayMs": 300, "element":
           {"id": "dialog", "role": "AXWindow", "title": "Export", "children": [
             {"role": "AXStaticText", "value": "Export finished"}]}}])";
  {
    auto& sim = useScene(docScene(opensDialog));
    RunningJob job;
    press(sim, 10, "go");
    Waited w = waitIn(10, ElementRef(), waitStep("export FINISHED", 3));
    expectOutcome(w, Outcome::Done, "\"export FINISHED\" appeared in the window");
  }
  {
    // The same wait kept to the document window never sees the dialog.
    auto& sim = useScene(docScene(opensDialog));
    RunningJob job;
    press(sim, 10, "go");
    Waited w = waitIn(10, sceneElement(sim, 10, "win"), waitStep("export FINISHED", 0.8));
    expectOutcome(w, Outcome::NoChange, "\"export FINISHED\" didn't appear in the window within 0.8 s");
  }
  {
    // An application without a window to search.
    useScene(R"({"apps": [{"pid": 10, "name": "Editor", "active": true, "ax": {"children": []}}]})");
    RunningJob job;
    Waited w = waitIn(10, ElementRef(), waitStep("anything", 0.1));
    expectOutcome(w, Outcome::Unsure,
                  "The window couldn't be read completely (the app isn't answering, or the window closed), so "
                  "it's unclear whether \"anything\" is there; look to check");
  }
}

// 200 rows that take 20 ms each to answer: one pass over the window takes about 4 s.
constexpr const char* kSlowList = R"({"apps": [{"pid": 10, "name": "Mail", "active": true, "ax": {"children": [
    {"id": "win", "role": "AXWindow", "title": "Inbox", "children": [
      {"id": "list", "role": "AXList", "generate": {"rows": 200, "cells": 0, "delay": 0.02}}]}]}}]})";

TEST(WaitFor, ACancelEndsAPassInTheMiddle) {
  auto& sim = useScene(kSlowList);
  RunningJob job(7);
  std::thread canceller([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    cancelJob(7);
  });
  Waited w = waitIn(10, sceneElement(sim, 10, "win"), waitStep("Meeting moved"));
  canceller.join();
  expectStopped(w, "cancelled");
  // Answered within an element read or two of the cancel, not at the end of the 4 s pass.
  EXPECT_LT(w.seconds, 0.3 + 0.4);
}

TEST(WaitFor, TheJobsDeadlineEndsAPassInTheMiddle) {
  auto& sim = useScene(kSlowList);
  RunningJob job(8, 0.3);
  Waited w = waitIn(10, sceneElement(sim, 10, "win"), waitStep("Meeting moved"));
  expectStopped(w, "timeout");
  EXPECT_LT(w.seconds, 0.3 + 0.4);
}

TEST(WaitFor, ACancelDuringThePauseBetweenPassesIsAnswered) {
  auto& sim = useScene(docScene());
  RunningJob job(9);
  std::thread canceller([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // early in the second pause
    cancelJob(9);
  });
  Waited w = waitIn(10, sceneElement(sim, 10, "win"), waitStep("Meeting moved"));
  canceller.join();
  expectStopped(w, "cancelled");
  EXPECT_LT(w.seconds, 0.3 + 0.1);
}

// A pass that the wait's time cuts short searched only part of the window: it does not say the
// text is absent, and the wait does not outlast its time by a whole pass.
TEST(WaitFor, APassCutShortByTheWaitsTimeIsNotAbsence) {
  {
    auto& sim = useScene(kSlowList);
    RunningJob job;
    Waited w = waitIn(10, sceneElement(sim, 10, "win"), waitStep("Meeting moved", 0.5));
    expectOutcome(w, Outcome::Unsure, "The window is too large to search completely for \"Meeting moved\"; look to check");
    EXPECT_LT(w.seconds, 0.5 + kWaitForOverrun + 0.4);
  }
  {
    // Passes over the small window finish; then a slow part appears and the pass over it is cut
    // short. The last pass that finished is judged.
    auto& sim = useScene(docScene(R"([{"cmd": "add-element", "parent": "win", "delayMs": 500, "element":
        {"role": "AXList", "generate": {"rows": 200, "cells": 0, "delay": 0.02}}}])"));
    RunningJob job;
    press(sim, 10, "go");
    Waited w = waitIn(10, sceneElement(sim, 10, "win"), waitStep("Meeting moved", 1));
    expectOutcome(w, Outcome::NoChange, "\"Meeting moved\" didn't appear in the window within 1 s");
  }
}

}  // namespace
}  // namespace orvel::test
