// Running steps by their kind: dispatch and its guards, the focus bookkeeping after aimed steps,
// and the wait, activate, quit, scroll, drag, set_value and action steps.
#include "act/step_dispatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "act/act_fixture.h"
#include "act/targeting.h"
#include "input/post_mouse.h"
#include "platform/events.h"
#include "service/job_control.h"

namespace orvel::test {
namespace {

using sim::PostedEvent;

// The label text is passed to stepOf with the kind. An unknown step's refusal echoes that label.
Step aimedAt(StepKind kind, const std::string& text, StepTarget target) {
  Step step = stepOf(kind, text);
  step.target = target;
  return step;
}

class StepsTest : public ActTest {};

// An empty kind still gets a message: "Unknown step " followed by nothing.
TEST_F(StepsTest, AStepOfNoKnownKindNamesItsKind) {
  for (const char* kind : {"", "hover"}) {
    start(kEditorScene);
    ErrorValue err;
    EXPECT_FALSE(doStep(stepOf(StepKind::Unknown, kind), ctx_, err));
    EXPECT_EQ(err.code, "bad-request");
    EXPECT_EQ(err.message, std::string("Unknown step ") + kind);
  }
}

// Editor and a security prompt, each with a window.
constexpr const char* kPromptScene = R"({
  "apps": [
    {"pid": 10, "name": "Editor", "ax": {"children": [
      {"id": "win", "role": "AXWindow", "title": "Doc", "windowNumber": 501, "children": [
        {"id": "ok", "role": "AXButton", "title": "OK", "frame": [120, 100, 80, 30], "actions": ["AXPress"]}]}]}},
    {"pid": 40, "name": "SecurityAgent", "bundleId": "com.apple.SecurityAgent", "ax": {"children": [
      {"id": "pwin", "role": "AXWindow", "title": "Prompt", "windowNumber": 801, "children": [
        {"id": "allow", "role": "AXButton", "title": "Allow", "frame": [620, 100, 80, 30], "actions": ["AXPress"]}]}]}}],
  "windows": [{"number": 801, "owner": 40, "bounds": [600, 50, 300, 300], "title": "Prompt"},
              {"number": 501, "owner": 10, "bounds": [100, 50, 400, 300], "title": "Doc"}]
})";

// A step is refused when the run's application is the prompt, or when an earlier step's point
// found the prompt. A wait is never refused, even when the application is the prompt.
TEST_F(StepsTest, NoStepButAWaitGoesToASecurityPrompt) {
  struct Case {
    const char* name;
    pid_t app, pointPid;
    StepKind kind;
    bool refused;
  };
  const Case cases[] = {
      {"the application is the prompt", 40, 0, StepKind::Click, true},
      {"the point found the prompt earlier", 10, 40, StepKind::Click, true},
      {"a scroll after the point found the prompt", 10, 40, StepKind::Scroll, true},
      {"a wait", 40, 0, StepKind::Wait, false},
      {"neither is a prompt", 10, 0, StepKind::Click, false},
  };
  for (const Case& c : cases) {
    auto& sim = start(kPromptScene, c.app);
    ctx_.snap = screenSnapshot();
    ctx_.pointPid = c.pointPid;
    // The point lies over Editor. In the second and third cases the refusal comes from
    // ctx_.pointPid, not from what the point hits now.
    Step step = aimedAt(c.kind, "step", pointTarget(150, 115));  // over Editor
    // Zero seconds keeps the wait case short; a wait is still held to a tenth of a second (see the
    // next test).
    step.seconds = 0;
    ErrorValue err;
    bool ok = doStep(step, ctx_, err);
    EXPECT_EQ(ok, !c.refused) << c.name << ": " << err.code << " " << err.message;
    if (c.refused) {
      EXPECT_EQ(err.code, "system-prompt") << c.name;
      // A refused step posts nothing, so no input reaches the prompt.
      EXPECT_TRUE(sim.postedEvents().empty()) << c.name;
    }
  }
}

TEST_F(StepsTest, AnAimedStepRemembersTheFieldTheFocusWentTo) {
  struct Case {
    const char* name;
    bool editorInFront;
    std::int64_t element;
    const char* typed;  // scene id; null for none
  };
  const Case cases[] = {
      {"a button whose press moves the focus", true, 2, "name"},
      {"a text field that keeps the focus where it was", true, 8, "search"},
      {"a button that leaves the focus", true, 1, nullptr},
      {"the focus moves in an application in the background", false, 2, nullptr},
  };
  for (const Case& c : cases) {
    start(kEditorScene);
    useEditorSnapshot();
    if (c.editorInFront) workspace().activateApplication(10, false);
    ErrorValue err;
    ASSERT_TRUE(doStep(aimedAt(StepKind::Click, "click", elementTarget(c.element)), ctx_, err))
        << c.name << ": " << err.message;
    // With Editor in the background, the run records no field, even when the click moved the focus
    // inside Editor.
    EXPECT_EQ(ctx_.typedElement, c.typed ? element(10, c.typed) : ElementRef()) << c.name;
  }
}

TEST_F(StepsTest, AWaitLastsItsSecondsHeldToAtLeastATenth) {
  // 0.0 and -5.0 are both held to 0.1 s, while 0.3 lasts 0.3 s, as the std::max bound shows.
  for (double seconds : {0.0, -5.0, 0.3}) {
    start(kEditorScene);
    Step wait = stepOf(StepKind::Wait, "wait");
    wait.seconds = seconds;
    auto begun = std::chrono::steady_clock::now();
    ErrorValue err;
    EXPECT_TRUE(doStep(wait, ctx_, err)) << err.message;
    double lasted = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    EXPECT_GE(lasted, std::max(seconds, 0.1)) << seconds;
    // A wait uses no input route, so via stays None.
    EXPECT_EQ(ctx_.via, Via::None);
  }
}

TEST_F(StepsTest, ACancelEndsAWait) {
  start(kEditorScene);
  Step wait = stepOf(StepKind::Wait, "wait");
  wait.seconds = 10;
  // The thread captures the job id by value and cancels by id after 150 ms, while doWait is still
  // in its ten-second wait.
  std::thread canceller([id = job_->id] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    cancelJob(id);
  });
  auto begun = std::chrono::steady_clock::now();
  ErrorValue err;
  EXPECT_FALSE(doWait(wait, err));
  double lasted = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
  // Joined before the test ends, since destroying a joinable std::thread terminates the program.
  canceller.join();
  EXPECT_EQ(err.code, "cancelled");
  EXPECT_EQ(err.message, "stopped while waiting");
  // Five seconds is half the requested ten, so passing shows the cancel cut the wait short.
  EXPECT_LT(lasted, 5);
}

TEST_F(StepsTest, ActivateBringsTheApplicationForwardAndQuitAsksItToEnd) {
  auto& sim = start(kEditorScene);
  ErrorValue err;
  EXPECT_TRUE(doStep(stepOf(StepKind::Activate, "activate"), ctx_, err)) << err.message;
  EXPECT_TRUE(workspace().runningApplication(10)->active);
  EXPECT_EQ(ctx_.via, Via::None);

  EXPECT_TRUE(doStep(stepOf(StepKind::Quit, "quit"), ctx_, err)) << err.message;
  // Quit only asks the app to end, and the request is recorded for pid 10; withDesktop returns the
  // recorded list.
  EXPECT_EQ(sim.withDesktop([](sim::Desktop& d) { return d.quitRequests; }), std::vector<pid_t>{10});
  EXPECT_EQ(ctx_.via, Via::None);

  // An application that has ended cannot come forward.
  EXPECT_FALSE(doStep(stepOf(StepKind::Activate, "activate"), ctx_, err));
  EXPECT_EQ(err.code, "internal");
  EXPECT_EQ(err.message, "The app didn't come to the front");
}

TEST_F(StepsTest, AScrollGoesToTheProcessOrWithTheRealPointer) {
  struct Case {
    const char* name;
    bool real;
    std::string direction;
    int amount;
    int vertical, horizontal;
  };
  const Case cases[] = {
      {"defaults", false, "down", 5, -1, 0},
      {"two lines up", false, "up", 2, 1, 0},
      {"real, left", true, "left", 3, 0, 1},
  };
  for (const Case& c : cases) {
    auto& sim = start(kEditorScene);
    useEditorSnapshot();
    Step scroll = aimedAt(StepKind::Scroll, "scroll", elementTarget(1));
    // Only non-default values are set, so the first case also checks the step's own defaults:
    // down, 5 lines.
    if (c.direction != "down") scroll.direction = c.direction;
    if (c.amount != 5) scroll.amount = c.amount;
    scroll.real = c.real;
    ErrorValue err;
    ASSERT_TRUE(doStep(scroll, ctx_, err)) << c.name << ": " << err.code << " " << err.message;
    EXPECT_EQ(ctx_.via, c.real ? Via::Pointer : Via::App) << c.name;
    int lines = 0;
    for (const auto& p : sim.postedEvents()) {
      // The route is checked on every posted event, not just the wheel events. Real scrolling uses
      // the tap; otherwise events go to pid 10.
      EXPECT_EQ(p.route == PostedEvent::Route::HIDTap, c.real) << c.name;
      if (!c.real) {
        EXPECT_EQ(p.pid, 10) << c.name;
      }
      // Each wheel event is one line. Down gives vertical -1, up gives +1, and left gives
      // horizontal +1; events of other types are not counted.
      if (p.event.type != EventType::ScrollWheel) continue;
      ++lines;
      EXPECT_EQ(p.event.location, (Point{160, 115})) << c.name;
      EXPECT_EQ(p.event.scrollVertical, c.vertical) << c.name;
      EXPECT_EQ(p.event.scrollHorizontal, c.horizontal) << c.name;
    }
    EXPECT_EQ(lines, c.amount) << c.name;
    // The pointer ends where it started, (200, 200), on both routes.
    EXPECT_EQ(pointerLocation(), (Point{200, 200})) << c.name << ": the pointer is put back";
    // Only real scrolling brings Editor (10) forward; otherwise Other (20) keeps the focus.
    EXPECT_EQ(focusedAppPid(), c.real ? 10 : 20) << c.name;
  }
}

TEST_F(StepsTest, ADragRunsFromItsStartToItsEndWithTheRealPointer) {
  auto& sim = start(kEditorScene);
  useEditorSnapshot();
  Step drag = aimedAt(StepKind::Drag, "drag", elementTarget(1));
  // The end point (300, 200) is posted at (400, 250). The start, element 1, is posted at (160,
  // 115), the same place the scroll test uses.
  drag.to = pointTarget(300, 200);
  ErrorValue err;
  ASSERT_TRUE(doStep(drag, ctx_, err)) << err.code << " " << err.message;
  EXPECT_EQ(ctx_.via, Via::Pointer);
  auto posted = sim.postedEvents();
  // At least three events are needed, since the checks read index 1 and the last event.
  ASSERT_GE(posted.size(), 3u);
  EXPECT_EQ(posted[1].event.type, EventType::LeftMouseDown);
  EXPECT_EQ(posted[1].event.location, (Point{160, 115}));
  EXPECT_EQ(posted.back().event.type, EventType::LeftMouseUp);
  EXPECT_EQ(posted.back().event.location, (Point{400, 250}));
  // Every drag event goes through the tap, so a drag always uses the real pointer.
  for (const auto& p : posted) EXPECT_EQ(p.route, PostedEvent::Route::HIDTap);
  EXPECT_EQ(pointerLocation(), (Point{200, 200}));
}

TEST_F(StepsTest, ADragLocatesItsStartBeforeItsEnd) {
  struct Case {
    const char* name;
    StepTarget start;
    const char* code;
    const char* message;
  };
  const Case cases[] = {
      {"no end", elementTarget(1), "bad-request", "This step needs an element or x and y"},
      {"a stale start and no end", elementTarget(20), "element-stale",
       "Element 20 is no longer what the snapshot showed; look again"},
  };
  for (const Case& c : cases) {
    auto& sim = start(kEditorScene);
    useEditorSnapshot();
    ErrorValue err;
    EXPECT_FALSE(doStep(aimedAt(StepKind::Drag, "drag", c.start), ctx_, err)) << c.name;
    EXPECT_EQ(err.code, c.code) << c.name;
    EXPECT_EQ(err.message, c.message) << c.name;
    EXPECT_TRUE(sim.postedEvents().empty()) << c.name;
    // Neither refusal touched the real pointer.
    EXPECT_FALSE(ctx_.realUsed) << c.name;
  }
}

TEST_F(StepsTest, AnElementWithoutAPlaceOnScreenTakesNoPointInput) {
  struct Case {
    StepKind kind;
    const char* text;
    bool ghostIsTheEnd;
    const char* message;
  };
  const Case cases[] = {
      {StepKind::Click, "click", false, "That element has no position on screen to click"},
      {StepKind::Scroll, "scroll", false, "That element has no position on screen to scroll"},
      {StepKind::Drag, "drag", false, "That element has no position on screen to drag"},
      {StepKind::Drag, "drag", true, "That element has no position on screen to drag"},
  };
  for (const Case& c : cases) {
    auto& sim = start(kEditorScene);
    useEditorSnapshot();
    Step step = aimedAt(c.kind, c.text, elementTarget(c.ghostIsTheEnd ? 1 : 6));  // 6: Ghost has no frame
    // The fourth case swaps the two, so the frameless element becomes the drag's end. That end is
    // refused with the same drag message.
    step.to = elementTarget(c.ghostIsTheEnd ? 6 : 1);
    ErrorValue err;
    EXPECT_FALSE(doStep(step, ctx_, err)) << c.text;
    EXPECT_EQ(err.code, "element-unsupported") << c.text;
    EXPECT_EQ(err.message, c.message) << c.text;
    EXPECT_TRUE(sim.postedEvents().empty()) << c.text;
    EXPECT_FALSE(ctx_.realUsed) << c.text;
    // The refusal comes before anything is focused or activated; Other (20) stays in front.
    EXPECT_EQ(focusedAppPid(), 20) << c.text;
  }
}

TEST_F(StepsTest, SetValueSendsANumberToANumericElementAndTextToOthers) {
  struct Case {
    const char* name;
    std::int64_t element;
    std::optional<std::string> value;
    Value sent;
  };
  const Case cases[] = {
      {"a decimal text to a slider", 5, "12.5", Value::real(12.5)},
      {"a text with a leading number", 5, "  -4.5e1 points", Value::real(-45)},
      {"a text without a number", 5, "lots", Value::real(0)},
      {"a number's text to a text field", 4, "12.5", Value::string("12.5")},
      {"nothing to a text field", 4, std::nullopt, Value::string("")},
  };
  for (const Case& c : cases) {
    start(kEditorScene);
    useEditorSnapshot();
    Step step = aimedAt(StepKind::SetValue, "set_value", elementTarget(c.element));
    step.value = c.value;
    ErrorValue err;
    ASSERT_TRUE(doStep(step, ctx_, err)) << c.name << ": " << err.code << " " << err.message;
    EXPECT_EQ(ctx_.via, Via::Ax) << c.name;
    // Element 5 is the slider "amount"; element 4 is the field "name".
    EXPECT_EQ(axAttribute(element(10, c.element == 5 ? "amount" : "name"), "AXValue"), c.sent) << c.name;
  }
}

TEST_F(StepsTest, SetValueRefusesWhatCannotTakeAValue) {
  // An element that can't take a value and a bare point are refused alike, before any route is
  // used, so via stays None.
  for (StepTarget target : {elementTarget(1), pointTarget(30, 60)}) {
    start(kEditorScene);
    useEditorSnapshot();
    Step step = aimedAt(StepKind::SetValue, "set_value", target);
    step.value = "x";
    ErrorValue err;
    EXPECT_FALSE(doStep(step, ctx_, err));
    EXPECT_EQ(err.code, "element-unsupported");
    EXPECT_EQ(err.message, "That element's value can't be set; click it and type instead");
    EXPECT_EQ(ctx_.via, Via::None);
  }
}

TEST_F(StepsTest, ANewValueTheApplicationDidNotAnswerIsReportedAsMaybeSet) {
  // The slider answers slowly, so the application can be made to stop answering while the step
  // reads the current value, the call before the new value goes out.
  std::string scene = kEditorScene;
  // 15 is the length of "id": "amount", (with its comma). The delay is inserted right after the
  // id, and replace throws if the text is not found.
  scene.replace(scene.find(R"("id": "amount",)"), 15, R"("id": "amount", "delay": 0.1,)");
  Step step = aimedAt(StepKind::SetValue, "set_value", elementTarget(1));
  step.value = "7";
  start(scene);
  // Amount is the only element in this snapshot, so the step's target, element 1, is the slider.
  ctx_.snap = windowSnapshot(10, "win", {"amount"});
  std::uint64_t before = axCalls(10);
  ErrorValue err;
  ASSERT_TRUE(doStep(step, ctx_, err)) << err.message;
  // The first run only counts the accessibility calls one set_value makes.
  std::uint64_t calls = axCalls(10) - before;
  // At least the read of the current value and the write of the new one.
  ASSERT_GE(calls, 2u);

  start(scene);
  ctx_.snap = windowSnapshot(10, "win", {"amount"});
  bool ok = true;
  // The second run starts from a fresh scene. Answers stop during call number calls - 1, the read
  // before the write, so the write that follows goes unanswered.
  stopAnsweringDuringCall(10, calls - 1, [&] { ok = doStep(step, ctx_, err); });
  EXPECT_FALSE(ok);
  EXPECT_EQ(err.code, "timeout");
  EXPECT_EQ(err.message,
            "The app didn't answer the new value, so it wasn't sent again (it may have happened); look to check");
}

TEST_F(StepsTest, AnActionIsNamedTheAccessibilityWay) {
  struct Case {
    std::int64_t element;
    const char* action;
    const char* log;      // on success
    const char* refusal;  // the message when refused
  };
  const Case cases[] = {
      {2, "showMenu", "menu", nullptr},
      {2, "AXShowMenu", "menu", nullptr},
      {1, "press", "pressed", nullptr},
      {2, "zoom", nullptr, "That element has no action zoom; it has: AXPress, AXShowMenu"},
      {2, "axShowMenu", nullptr, "That element has no action axShowMenu; it has: AXPress, AXShowMenu"},
      {1, "", nullptr, "That element has no action ; it has: AXPress"},
      {6, "press", nullptr, "That element has no action press; it has: "},
  };
  for (const Case& c : cases) {
    auto& sim = start(kEditorScene);
    useEditorSnapshot();
    Step step = aimedAt(StepKind::Action, "action", elementTarget(c.element));
    step.action = c.action;
    ErrorValue err;
    bool ok = doStep(step, ctx_, err);
    EXPECT_EQ(ok, c.refusal == nullptr) << c.action << ": " << err.message;
    if (c.refusal) {
      EXPECT_EQ(err.code, "element-unsupported") << c.action;
      EXPECT_EQ(err.message, c.refusal) << c.action;
      EXPECT_EQ(valueOf(10, "log"), "") << c.action;
    } else {
      EXPECT_EQ(valueOf(10, "log"), c.log) << c.action;
      EXPECT_EQ(ctx_.via, Via::Ax) << c.action;
    }
    // No case posts events; actions go through accessibility only, whether they run or are
    // refused.
    EXPECT_TRUE(sim.postedEvents().empty()) << c.action;
  }
}

}  // namespace
}  // namespace orvel::test
