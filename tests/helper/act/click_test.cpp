// The click step's routes: an accessibility press, a click the application gets in the background,
// and what is refused before anything is sent.
#include "act/click.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "act/act_fixture.h"
#include "act/step_dispatch.h"
#include "platform/events.h"

namespace orvel::test {
namespace {

using sim::PostedEvent;

// True if any posted event has the given type.
bool anyOfType(const std::vector<PostedEvent>& posted, EventType type) {
  for (const auto& p : posted) {
    if (p.event.type == type) return true;
  }
  return false;
}

// Builds a click step on `target`, with a left single click unless told otherwise.
Step clickOn(StepTarget target, bool right = false, int count = 1) {
  Step step = stepOf(StepKind::Click, "click");
  step.target = target;
  step.rightButton = right;
  step.count = count;
  return step;
}

class ClickTest : public ActTest {};

// Elements 1, 2 and 4 are OK, More and Name in kEditorElements. More has AXShowMenu, so a right
// click writes "menu". Name has no AXPress, yet a left click still goes through accessibility and
// gives it the focus.
TEST_F(ClickTest, AnElementThatTakesThePressGetsItThroughAccessibilityAndNoEvents) {
  struct Case {
    const char* name;
    Step step;
    std::string log;        // what the press wrote, if anything
    bool focusesNameField;  // the editable field took the focus instead
  };
  const Case cases[] = {
      {"left click on a button", clickOn(elementTarget(1)), "pressed", false},
      {"right click on a button with a menu", clickOn(elementTarget(2), true), "menu", false},
      {"left click on a field without AXPress", clickOn(elementTarget(4)), "", true},
  };
  for (const Case& c : cases) {
    // Each row restarts the scene, since a press changes log and focus for the rows after it.
    auto& sim = start(kEditorScene);
    useEditorSnapshot();
    ErrorValue err;
    // ASSERT, because the checks below mean nothing once the click failed.
    ASSERT_TRUE(doClick(c.step, ctx_, err)) << c.name << ": " << err.code << " " << err.message;
    EXPECT_EQ(ctx_.via, Via::Ax) << c.name;
    EXPECT_EQ(valueOf(10, "log"), c.log) << c.name;
    EXPECT_EQ(axAttribute(element(10, "name"), "AXFocused").truthy(), c.focusesNameField) << c.name;
    EXPECT_TRUE(sim.postedEvents().empty()) << c.name;
  }
}

// Double and triple clicks, and a right click on Picture (element 3, which has no actions), have
// no accessibility equivalent. Each is posted to Editor's process (pid 10) and never through the
// HID tap.
TEST_F(ClickTest, ClicksThatNoPressCanServeGoToTheProcessAsEvents) {
  struct Case {
    const char* name;
    Step step;
    EventType press;
    bool throughWindowServer;  // the background click of the window server, with its records
  };
  const Case cases[] = {
      {"double click on a button", clickOn(elementTarget(1), false, 2), EventType::LeftMouseDown, true},
      {"right click on an element without a menu", clickOn(elementTarget(3), true), EventType::RightMouseDown, false},
      {"triple click", clickOn(elementTarget(4), false, 3), EventType::LeftMouseDown, false},
  };
  for (const Case& c : cases) {
    auto& sim = start(kEditorScene);
    useEditorSnapshot();
    ErrorValue err;
    ASSERT_TRUE(doClick(c.step, ctx_, err)) << c.name << ": " << err.code << " " << err.message;
    EXPECT_EQ(ctx_.via, Via::App) << c.name;
    auto posted = sim.postedEvents();
    EXPECT_TRUE(anyOfType(posted, c.press)) << c.name;
    for (const auto& p : posted) {
      EXPECT_EQ(p.pid, 10) << c.name;
      EXPECT_NE(p.route, PostedEvent::Route::HIDTap) << c.name;
    }
    // Only the double click on OK takes the window server's background route, which leaves
    // records.
    EXPECT_EQ(!sim.postedRecords().empty(), c.throughWindowServer) << c.name;
  }
}

// Inside a button, a cell and a web page: the press goes to the nearest element that takes it, at
// most two levels up, but never into web content, which gets the click itself.
constexpr const char* kNestedScene = R"({
  "apps": [{"pid": 10, "name": "Editor", "ax": {"children": [
    {"id": "win", "role": "AXWindow", "title": "Doc", "windowNumber": 501, "children": [
      {"role": "AXButton", "title": "Go", "frame": [120, 100, 100, 40], "actions": ["AXPress"],
       "on": {"press": [{"cmd": "set-attr", "element": "log", "attr": "AXValue", "value": "go"}]},
       "children": [{"role": "AXStaticText", "value": "Go", "frame": [130, 110, 40, 20]}]},
      {"role": "AXCell", "frame": [120, 160, 200, 40], "actions": ["AXPress"],
       "on": {"press": [{"cmd": "set-attr", "element": "log", "attr": "AXValue", "value": "cell"}]},
       "children": [{"role": "AXGroup", "frame": [125, 165, 190, 30], "children": [
         {"role": "AXStaticText", "value": "deep", "frame": [130, 170, 50, 20]}]}]},
      {"role": "AXRow", "frame": [120, 300, 200, 40], "actions": ["AXPress"],
       "on": {"press": [{"cmd": "set-attr", "element": "log", "attr": "AXValue", "value": "row"}]},
       "children": [{"role": "AXCell", "frame": [125, 305, 190, 30], "children": [{"role": "AXGroup",
         "frame": [128, 308, 180, 24], "children": [{"role": "AXStaticText", "value": "far", "frame": [130, 310, 50, 20]}]}]}]},
      {"role": "AXWebArea", "frame": [120, 220, 300, 60], "children": [
        {"role": "AXLink", "title": "Home", "frame": [130, 230, 60, 20], "actions": ["AXPress"]}]},
      {"id": "log", "role": "AXStaticText", "title": "Log", "value": ""}]}]}}],
  "windows": [{"number": 501, "owner": 10, "bounds": [100, 50, 400, 300], "title": "Doc"}]
})";

// With the window at (100, 50), a point maps to screen coordinates as in these examples. (50, 70)
// gives (150, 120), text inside Go, one level below it. (50, 130) gives (150, 180), text two
// levels inside the cell, which presses it. (50, 270) gives (150, 320), three levels below the
// row, too far up, so the click goes as events. (50, 190) gives (150, 240), a pressable link, but
// inside the web area.
TEST_F(ClickTest, APointClickPressesWhatItHitsOrItsNearestPressableAncestor) {
  struct Case {
    const char* name;
    Point at;  // snapshot point; the window's origin is (100, 50)
    Via via;
    std::string log;
  };
  const Case cases[] = {
      {"text inside a button", {50, 70}, Via::Ax, "go"},
      {"text two levels inside a cell", {50, 130}, Via::Ax, "cell"},
      {"text three levels inside a row", {50, 270}, Via::App, ""},
      {"a link in a web page", {50, 190}, Via::App, ""},
  };
  for (const Case& c : cases) {
    auto& sim = start(kNestedScene);
    ctx_.snap = windowSnapshot(10, "win", {});
    ErrorValue err;
    ASSERT_TRUE(doClick(clickOn(pointTarget(c.at.x, c.at.y)), ctx_, err)) << c.name << ": " << err.message;
    EXPECT_EQ(ctx_.via, c.via) << c.name;
    // An accessibility press posts no events; every other route posts some.
    EXPECT_EQ(sim.postedEvents().empty(), c.via == Via::Ax) << c.name;
    if (c.via == Via::Ax) {
      EXPECT_EQ(valueOf(10, "log"), c.log) << c.name;
    }
  }
}

// (30, 60) maps to (130, 110) over OK. In the screen case, (700, 100) lies inside Other's window
// (600 to 900 across), so the click succeeds even though Editor is hidden and minimized. Refusals
// carry the app-hidden code and post nothing.
TEST_F(ClickTest, APointClickThatCannotReachAHiddenOrMinimizedWindowSendsNothing) {
  struct Case {
    const char* name;
    bool hideApp, minimize, screenSnapshot;
    bool refused;
  };
  const Case cases[] = {
      {"minimized window", false, true, false, true},
      {"hidden application", true, false, false, true},
      {"the application's window is on top", false, false, false, false},
      {"screen reading, point over another application", true, true, true, false},
  };
  for (const Case& c : cases) {
    auto& sim = start(kEditorScene);
    useEditorSnapshot();
    Point at{30, 60};  // over OK, in Editor's window
    if (c.screenSnapshot) {
      ctx_.snap = screenSnapshot();
      at = {700, 100};  // over Other's window
    }
    sim.withDesktop([&](sim::Desktop& d) {
      if (c.hideApp) d.app(10)->info.hidden = true;
      if (c.minimize) {
        auto& win = d.app(10)->elements.at(d.app(10)->ids.at("win"));
        win.attrs["AXMinimized"] = Value::boolean(true);
      }
      return 0;
    });
    ErrorValue err;
    bool ok = doClick(clickOn(pointTarget(at.x, at.y)), ctx_, err);
    if (c.refused) {
      EXPECT_FALSE(ok) << c.name;
      EXPECT_EQ(err.code, "app-hidden") << c.name;
      EXPECT_EQ(err.message,
                "That app is hidden or its window is minimized, so a click at a point can't reach it; click an "
                "element, ask the user to show it, or use activate")
          << c.name;
      EXPECT_TRUE(sim.postedEvents().empty()) << c.name;
      EXPECT_EQ(valueOf(10, "log"), "") << c.name;
    } else {
      EXPECT_TRUE(ok) << c.name << ": " << err.code << " " << err.message;
    }
  }
}

constexpr const char* kTimeoutMessage =
    "The app didn't answer the click, so it wasn't sent again (it may have happened); look to check";

// With Editor not answering, the point click fails with a timeout on the accessibility route and
// sends neither events nor window-server records as a fallback.
TEST_F(ClickTest, APointClickIntoAnApplicationThatDoesNotAnswerEndsWithoutEvents) {
  auto& sim = start(kEditorScene);
  ctx_.snap = windowSnapshot(10, "win", {});
  ASSERT_TRUE(appAnswering(10, false));
  ErrorValue err;
  EXPECT_FALSE(doClick(clickOn(pointTarget(30, 60)), ctx_, err));
  EXPECT_EQ(err.code, "timeout");
  EXPECT_EQ(err.message, kTimeoutMessage);
  EXPECT_EQ(ctx_.via, Via::Ax);
  EXPECT_TRUE(sim.postedEvents().empty());
  EXPECT_TRUE(sim.postedRecords().empty());
}

TEST_F(ClickTest, AnElementTooSlowToAnswerThePressGetsNoEvents) {
  std::string scene = kEditorScene;
  // The replaced text is exactly 11 characters long. A 0.6 s delay is longer than the 0.5 s
  // messaging timeout that start sets, so the press times out.
  scene.replace(scene.find(R"("id": "ok",)"), 11, R"("id": "ok", "delay": 0.6,)");
  auto& sim = start(scene);
  ctx_.snap = windowSnapshot(10, "win", {});
  ErrorValue err;
  EXPECT_FALSE(doClick(clickOn(pointTarget(30, 60)), ctx_, err));
  EXPECT_EQ(err.code, "timeout");
  EXPECT_EQ(err.message, kTimeoutMessage);
  EXPECT_TRUE(sim.postedEvents().empty());
  EXPECT_TRUE(sim.postedRecords().empty());
}

TEST_F(ClickTest, AnElementPressTheApplicationStopsAnsweringIsNotClickedAgain) {
  // The button answers slowly, so the application can be made to stop answering in the middle of
  // the press: its calls count the same with and without the change, so the first run finds the
  // number of the last call before the press.
  std::string scene = kEditorScene;
  scene.replace(scene.find(R"("id": "ok",)"), 11, R"("id": "ok", "delay": 0.1,)");
  start(scene);
  ctx_.snap = windowSnapshot(10, "win", {"ok"});
  // The first run only measures how many accessibility calls a successful click makes.
  std::uint64_t before = axCalls(10);
  ErrorValue err;
  ASSERT_TRUE(doClick(clickOn(elementTarget(1)), ctx_, err)) << err.message;
  std::uint64_t calls = axCalls(10) - before;  // the press is the last
  ASSERT_GE(calls, 2u);

  // start resets the scene, so the second run makes the same calls as the first.
  auto& sim = start(scene);
  ctx_.snap = windowSnapshot(10, "win", {"ok"});
  bool ok = true;
  // The call number passed is calls - 1, so the watcher, polling every 200 microseconds, turns
  // answering off around the press. The 0.1 s delay gives it time to do so, and the press then
  // times out without a retry or events.
  stopAnsweringDuringCall(10, calls - 1, [&] { ok = doClick(clickOn(elementTarget(1)), ctx_, err); });
  EXPECT_FALSE(ok);
  EXPECT_EQ(err.code, "timeout");
  EXPECT_EQ(err.message, kTimeoutMessage);
  EXPECT_TRUE(sim.postedEvents().empty());
  EXPECT_TRUE(sim.postedRecords().empty());
}

}  // namespace
}  // namespace orvel::test
