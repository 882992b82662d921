// The change watch: what its fingerprint holds, how it abbreviates and places things, what it
// counts, and how long a settle waits and what it answers while the application changes (or does
// not) during the settle.
#include "verify/change_watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "input/running_job.h"
#include "platform/run_loop.h"
#include "service/job_control.h"
#include "support/sim_fixture.h"
#include "verify/watch_scene.h"

namespace orvel::test {
namespace {

// An editor with a text field that has the focus, a second field, a list row and a button whose
// press behaviour each test chooses (`onPress`, a JSON list of control steps).
std::string editorScene(const std::string& onPress = "[]", bool editorActive = true) {
  return R"({"apps": [
    {"pid": 10, "name": "Editor", "active": )" + std::string(editorActive ? "true" : "false") + R"(,
     "ax": {"children": [
      {"id": "win", "role": "AXWindow", "title": "Notes", "children": [
        {"id": "name", "role": "AXTextField", "value": "a", "focused": true, "frame": [10.4, 20.6, 100, 20],
         "attrs": {"AXSelectedTextRange": {"range": [1, 0]}}, "settable": ["AXValue", "AXFocused"]},
        {"id": "other", "role": "AXTextField", "value": "", "settable": ["AXValue", "AXFocused"]},
        {"id": "item", "role": "AXRow", "selected": false, "value": 7},
        {"id": "go", "role": "AXButton", "actions": ["AXPress"], "on": {"press": )" + onPress + R"(}}
      ]}
    ]}},
    {"pid": 20, "name": "Mail", "active": )" + std::string(editorActive ? "false" : "true") + R"(},
    {"pid": 30, "name": "Blank"}
  ]})";
}

std::string hexHash(const ElementRef& element) {
  char text[32];
  std::snprintf(text, sizeof text, "%zx", element.hash());
  return text;
}

std::uint64_t axCalls(sim::SimPlatform& sim, pid_t pid) {
  return sim.withDesktop([pid](sim::Desktop& d) { return d.app(pid)->axCalls; });
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(ChangeWatch, TheFingerprintHoldsFocusValueSelectionTitleWindowsAndTarget) {
  struct Case {
    const char* what;
    pid_t pid;
    bool editorActive;
    const char* target;  // scene id, or "" for none
    const char* slots;   // everything after the focused element's hash
  };
  const Case cases[] = {
      // The focused field is not the target and the editor has the keyboard focus: typing may
      // change its value and caret, so they are left out.
      {"focused app, other target", 10, true, "item", "|-|-|Notes|1|7|0"},
      {"app in the background", 10, false, "item", "|a|1+0|Notes|1|7|0"},
      {"focused app, the focused field is the target", 10, true, "name", "|a|1+0|Notes|1|a|-"},
      {"focused app, no target", 10, true, "", "|-|-|Notes|1|-|-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto& sim = useScene(editorScene("[]", c.editorActive));
    Watch watch;
    watchBegin(watch, c.pid, *c.target ? sceneElement(sim, c.pid, c.target) : ElementRef());
    ASSERT_TRUE(watch.fingerprint.has_value());
    EXPECT_EQ(*watch.fingerprint, hexHash(sceneElement(sim, 10, "name")) + c.slots);
    EXPECT_EQ(fingerprint(watch), watch.fingerprint);  // nothing changed: the same text again
    watchEnd(watch);
  }

  // Without a focused element, a focused window or a target, every slot is absent.
  useScene(editorScene());
  Watch blank;
  watchBegin(blank, 30, ElementRef());
  EXPECT_EQ(blank.fingerprint, std::optional<std::string>("0|-|-|-|0|-|-"));
}

TEST(ChangeWatch, TheFocusedElementSlotFollowsTheFocus) {
  auto& sim = useScene(editorScene());
  Watch watch;
  watchBegin(watch, 10, ElementRef());
  control(sim, R"({"cmd":"focus","pid":10,"element":"other"})");
  std::optional<std::string> after = fingerprint(watch);
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->substr(0, after->find('|')), hexHash(sceneElement(sim, 10, "other")));
  EXPECT_NE(after, watch.fingerprint);
}

TEST(ChangeWatch, LongTextsAreAbbreviatedByTheirUtf16Length) {
  const std::string emoji = "\xF0\x9F\x98\x80";  // U+1F600: two UTF-16 units
  struct Case {
    const char* what;
    std::optional<std::string> text;
    std::string expected;
  };
  const Case cases[] = {
      {"nothing", std::nullopt, "-"},
      {"empty", std::string(), ""},
      {"short", std::string("abc"), "abc"},
      {"exactly 2000", std::string(2000, 'x'), std::string(2000, 'x')},
      {"3000", std::string(3000, 'x'), std::string(2000, 'x') + "\u2026" "3000"},
      // 1000 emoji are 2000 units: whole. One more unit makes it long.
      {"2000 units of emoji", [&] { std::string s; for (int i = 0; i < 1000; ++i) s += emoji; return s; }(),
       [&] { std::string s; for (int i = 0; i < 1000; ++i) s += emoji; return s; }()},
      // An emoji straddling the cut is left out whole; the length counts it as two.
      {"a pair across the cut", std::string(1999, 'x') + emoji, std::string(1999, 'x') + "\u2026" "2001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(brief(c.text), c.expected);
  }
}

TEST(ChangeWatch, ALongValueEntersTheFingerprintAbbreviatedButIsKeptWholeForComparison) {
  const std::string long3000(3000, 'x');
  auto& sim = useScene(R"({"apps": [{"pid": 10, "name": "Editor", "ax": {"children": [
    {"id": "win", "role": "AXWindow", "children": [
      {"id": "doc", "role": "AXTextArea", "value": ")" + long3000 + R"("}]}]}}]})");
  Watch watch;
  watchBegin(watch, 10, sceneElement(sim, 10, "doc"));
  ASSERT_TRUE(watch.fingerprint.has_value());
  EXPECT_EQ(*watch.fingerprint, "0|-|-|-|1|" + std::string(2000, 'x') + "\u2026" "3000|-");
  EXPECT_EQ(watch.valueBefore, std::optional<std::string>(long3000));
}

TEST(ChangeWatch, PositionOfRoundsToWholePointsAndSaysGoneForADestroyedElement) {
  auto& sim = useScene(editorScene());
  ElementRef name = sceneElement(sim, 10, "name");
  ElementRef other = sceneElement(sim, 10, "other");
  ElementRef item = sceneElement(sim, 10, "item");
  control(sim, R"({"cmd":"remove-element","pid":10,"element":"item"})");
  EXPECT_EQ(positionOf(ElementRef()), std::nullopt);
  EXPECT_EQ(positionOf(name), std::optional<std::string>("10,21"));  // at (10.4, 20.6)
  EXPECT_EQ(positionOf(other), std::nullopt);                        // no position to read
  EXPECT_EQ(positionOf(item), std::optional<std::string>("gone"));
}

TEST(ChangeWatch, BeginNotesTheWatchedElementItsValueAndWhetherItIsAPasswordField) {
  struct Case {
    const char* what;
    const char* element;  // the field's JSON
    bool secure;
  };
  const Case cases[] = {
      {"plain field", R"({"id": "f", "role": "AXTextField", "value": "pw", "frame": [5, 6, 10, 10]})", false},
      {"secure role", R"({"id": "f", "role": "AXSecureTextField", "value": "pw", "frame": [5, 6, 10, 10]})", true},
      {"secure subrole",
       R"({"id": "f", "role": "AXTextField", "subrole": "AXSecureTextField", "value": "pw", "frame": [5, 6, 10, 10]})",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto& sim = useScene(std::string(R"({"apps": [{"pid": 10, "name": "Editor", "active": true, "ax": {"children": [
      {"id": "win", "role": "AXWindow", "children": [)") + c.element + R"(]}]}}]})");
    ElementRef field = sceneElement(sim, 10, "f");
    Watch watch;
    watchBegin(watch, 10, field);
    EXPECT_EQ(watch.pid, 10);
    EXPECT_EQ(watch.secure, c.secure);
    EXPECT_EQ(watch.valueBefore, c.secure ? std::nullopt : std::optional<std::string>("pw"));
    EXPECT_TRUE(watch.watched == field);
    EXPECT_TRUE(watch.target == field);
    EXPECT_TRUE(watch.wasFocusedApp);
    EXPECT_EQ(watch.positionBefore, std::optional<std::string>("5,6"));
  }

  // Without a target the focused element is watched.
  auto& sim = useScene(editorScene("[]", false));
  Watch watch;
  watchBegin(watch, 10, ElementRef());
  EXPECT_TRUE(watch.watched == sceneElement(sim, 10, "name"));
  EXPECT_FALSE(watch.target);
  EXPECT_EQ(watch.valueBefore, std::optional<std::string>("a"));
  EXPECT_FALSE(watch.wasFocusedApp);
  EXPECT_EQ(watch.positionBefore, std::nullopt);
}

TEST(ChangeWatch, CountsTheTenNotificationsOnItsOwnThreadUntilItEnds) {
  auto& sim = useScene(editorScene());
  const char* counted[] = {"AXValueChanged",       "AXTitleChanged",       "AXFocusedUIElementChanged",
                           "AXSelectedChildrenChanged", "AXSelectedTextChanged", "AXUIElementDestroyed",
                           "AXCreated",            "AXLayoutChanged",      "AXWindowCreated",
                           "AXMenuOpened"};
  std::uint64_t serial = sim::simHandle(sceneElement(sim, 10, "name"))->serial();
  std::thread([&] {
    auto loop = RunLoop::current();
    Watch watch;
    watchBegin(watch, 10, ElementRef());
    ASSERT_TRUE(watch.observer);
    for (const char* name : counted) sim.notify(10, serial, name);
    sim.notify(10, serial, "AXMoved");  // not one the watch counts
    EXPECT_EQ(watch.notifications, 0);  // nothing arrives until the loop runs
    while (loop->runFor(0.05) == RunLoop::RunResult::HandledSource) {
    }
    EXPECT_EQ(watch.notifications, 10);

    watchEnd(watch);
    EXPECT_FALSE(watch.observer);
    EXPECT_EQ(watch.notifications, 0);
    EXPECT_FALSE(watch.app);
    EXPECT_EQ(watch.fingerprint, std::nullopt);
    sim.notify(10, serial, "AXValueChanged");
    EXPECT_EQ(loop->runFor(0.05), RunLoop::RunResult::Finished);  // its source is off the loop
    EXPECT_EQ(watch.notifications, 0);
  }).join();
}

TEST(ChangeWatchSettle, AFocusThatMovesDuringTheSettleIsAChange) {
  // The application moves the focus 200 ms after the click.
  auto& sim = useScene(editorScene(R"([{"cmd": "focus", "element": "other", "delayMs": 200}])"));
  RunningJob job;
  Watch watch;
  watchBegin(watch, 10, ElementRef());
  press(sim, 10, "go");
  EXPECT_TRUE(watchSettle(watch));
  EXPECT_TRUE(focusedIn(10) == sceneElement(sim, 10, "other"));
}

TEST(ChangeWatchSettle, AfterAChangeItEndsOnTheSecondQuietPoll) {
  auto& sim = useScene(editorScene());
  RunningJob job;
  Watch watch;
  watchBegin(watch, 10, ElementRef());
  control(sim, R"({"cmd":"focus","pid":10,"element":"other"})");  // before the first poll
  std::uint64_t before = axCalls(sim, 10);
  EXPECT_TRUE(watchSettle(watch));
  std::uint64_t during = axCalls(sim, 10) - before;
  // Every poll read one fingerprint of the same, settled state; count them by that size.
  before = axCalls(sim, 10);
  ASSERT_TRUE(fingerprint(watch).has_value());
  std::uint64_t perPoll = axCalls(sim, 10) - before;
  ASSERT_GT(perPoll, 0u);
  EXPECT_EQ(during, 3 * perPoll);  // the poll that saw the change, then two quiet ones
}

TEST(ChangeWatchSettle, NotificationsAloneAreNotAChange) {
  // Layout notifications at 100, 150 and 200 ms; nothing the fingerprint holds changes.
  auto& sim = useScene(editorScene(R"([
    {"cmd": "set-attr", "element": "go", "attr": "AXHelp", "value": "1", "delayMs": 100, "notify": ["AXLayoutChanged"]},
    {"cmd": "set-attr", "element": "go", "attr": "AXHelp", "value": "2", "delayMs": 150, "notify": ["AXLayoutChanged"]},
    {"cmd": "set-attr", "element": "go", "attr": "AXHelp", "value": "3", "delayMs": 200, "notify": ["AXLayoutChanged"]}
  ])"));
  RunningJob job;
  Watch watch;
  watchBegin(watch, 10, ElementRef());
  press(sim, 10, "go");
  EXPECT_FALSE(watchSettle(watch));
  EXPECT_EQ(watch.notifications, 3);
}

// The target's value goes from "a" to "ab" 300 ms into the settle, without any notification, and
// back to "a": in the same moment, or only after the next poll. The changes are made by timers on
// the settle's own event loop, so they fall exactly between its polls.
TEST(ChangeWatchSettle, AChangeUndoneBetweenTwoPollsIsNotSeen) {
  auto& sim = useScene(editorScene());
  RunningJob job;
  Watch watch;
  watchBegin(watch, 10, sceneElement(sim, 10, "name"));
  bool ran = false;
  RunLoop::current()->addTimer(0.3, 0, [&] {
    setQuietly(sim, 10, "name", "AXValue", Value::string("ab"));
    setQuietly(sim, 10, "name", "AXValue", Value::string("a"));
    ran = true;
  });
  EXPECT_FALSE(watchSettle(watch));
  EXPECT_TRUE(ran);
  EXPECT_EQ(watch.notifications, 0);
}

TEST(ChangeWatchSettle, AChangeSeenByOnePollCountsEvenWhenUndone) {
  auto& sim = useScene(editorScene());
  RunningJob job;
  Watch watch;
  watchBegin(watch, 10, sceneElement(sim, 10, "name"));
  bool undone = false;
  RunLoop::current()->addTimer(0.3, 0, [&] {
    setQuietly(sim, 10, "name", "AXValue", Value::string("ab"));
    // Undone on the loop's next turn, after the poll that follows this one.
    RunLoop::current()->addTimer(0.001, 0, [&] {
      setQuietly(sim, 10, "name", "AXValue", Value::string("a"));
      undone = true;
    });
  });
  EXPECT_TRUE(watchSettle(watch));
  EXPECT_TRUE(undone);  // within the settle
  EXPECT_EQ(fingerprint(watch), watch.fingerprint);
  EXPECT_EQ(watch.notifications, 0);
}

TEST(ChangeWatchSettle, NothingChangingEndsAfterAboutOneSecond) {
  auto& sim = useScene(editorScene());
  RunningJob job;
  Watch watch;
  watchBegin(watch, 10, sceneElement(sim, 10, "name"));
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(watchSettle(watch));
  double seconds = secondsSince(start);
  EXPECT_GE(seconds, 0.9);
  EXPECT_LT(seconds, 3.0);
}

// A browser whose focused field lies `depth` groups deep inside a web area; the page reports
// itself loading (`busy`) and a button does `onPress`.
std::string browserScene(bool busy, int depth, const std::string& onPress) {
  return R"({"apps": [{"pid": 10, "name": "Browser", "active": true, "ax": {"children": [
    {"id": "win", "role": "AXWindow", "title": "Page", "children": [
      {"id": "go", "role": "AXButton", "actions": ["AXPress"], "on": {"press": )" + onPress + R"(}},
      {"id": "page", "role": "AXWebArea", "busy": )" + std::string(busy ? "true" : "false") + R"(, "children": [)" +
         nestedInGroups(depth, R"({"id": "q", "role": "AXTextField", "focused": true})") + R"(]}
    ]}]}}]})";
}

TEST(ChangeWatchSettle, APageStillLoadingKeepsTheWatchPolling) {
  const std::string retitle =
      R"([{"cmd": "set-attr", "element": "win", "attr": "AXTitle", "value": "Loaded", "delayMs": 1500,
           "notify": ["AXTitleChanged"]}])";
  const std::string stopLoading =
      R"([{"cmd": "set-attr", "element": "page", "attr": "AXElementBusy", "value": false, "delayMs": 1500}])";
  struct Case {
    const char* what;
    bool busy;
    int depth;
    std::string onPress;
    bool changed;
    double atLeast;
    double below;
  };
  const Case cases[] = {
      {"busy, the page appears at 1.5 s", true, 0, retitle, true, 1.4, 3.0},
      {"not busy: gives up at 1 s", false, 0, retitle, false, 0.9, 1.4},
      {"busy until 1.5 s, then nothing", true, 0, stopLoading, false, 1.4, 3.0},
      // The field and 29 ancestors are searched: a web area 29 levels up is found, 30 is not.
      {"web area 29 levels up", true, 28, retitle, true, 1.4, 3.0},
      {"web area 30 levels up", true, 29, retitle, false, 0.9, 1.4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto& sim = useScene(browserScene(c.busy, c.depth, c.onPress));
    RunningJob job;
    Watch watch;
    watchBegin(watch, 10, ElementRef());
    press(sim, 10, "go");
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(watchSettle(watch), c.changed);
    double seconds = secondsSince(start);
    EXPECT_GE(seconds, c.atLeast);
    EXPECT_LT(seconds, c.below);
  }
}

TEST(ChangeWatchSettle, APageThatNeverFinishesLoadingIsWatchedForSixSeconds) {
  auto& sim = useScene(browserScene(true, 0, "[]"));
  RunningJob job;
  Watch watch;
  watchBegin(watch, 10, sceneElement(sim, 10, "q"));
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(watchSettle(watch));
  double seconds = secondsSince(start);
  EXPECT_GE(seconds, 5.9);
  EXPECT_LT(seconds, 9.0);
}

TEST(ChangeWatchSettle, AStoppedJobEndsTheSettleAtOnceWithoutAChange) {
  auto& sim = useScene(editorScene());
  RunningJob job(7);
  Watch watch;
  watchBegin(watch, 10, ElementRef());
  control(sim, R"({"cmd":"focus","pid":10,"element":"other"})");
  cancelJob(7);
  std::uint64_t before = axCalls(sim, 10);
  EXPECT_FALSE(watchSettle(watch));
  EXPECT_EQ(axCalls(sim, 10), before);  // not a single poll
}

TEST(ChangeWatchSettle, WithoutAStartFingerprintNoChangeCanBeReported) {
  auto& sim = useScene(editorScene());
  control(sim, R"({"cmd":"set-app","pid":10,"set":{"answering":false}})");
  RunningJob job;
  Watch watch;
  watchBegin(watch, 10, ElementRef());
  EXPECT_EQ(watch.fingerprint, std::nullopt);  // the editor did not answer in time
  control(sim, R"({"cmd":"set-app","pid":10,"set":{"answering":true}})");
  control(sim, R"({"cmd":"focus","pid":10,"element":"other"})");
  EXPECT_TRUE(fingerprint(watch).has_value());
  EXPECT_FALSE(watchSettle(watch));
  EXPECT_GT(watch.notifications, 0);
}

}  // namespace
}  // namespace orvel::test
