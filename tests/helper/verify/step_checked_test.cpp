// Running a step under watch: the watch follows the application that receives the input, judged
// kinds get an outcome with evidence, others are "done" without, a failed step has neither, and a
// "no_change" judged while the job stops is "unsure".
#include <gtest/gtest.h>

#include <string>

#include "act/act_fixture.h"
#include "platform/run_loop.h"
#include "service/job_control.h"
#include "verify/step_outcome.h"

namespace orvel::test {
namespace {

// Editor (10) and, in front of it on the right, Viewer (20) with a button that moves Viewer's
// focus when pressed. Editor's "stubborn" field shows its old value again whenever it is set.
constexpr const char* kTwoApps = R"({
  "displays": [{"id": 1, "bounds": [0, 0, 1512, 982], "main": true}],
  "apps": [
    {"pid": 10, "name": "Editor", "bundleId": "com.example.editor", "active": true, "ax": {"children": [
      {"id": "win", "role": "AXWindow", "title": "Doc", "windowNumber": 501, "children": [
        {"id": "more", "role": "AXButton", "title": "More", "frame": [120, 100, 80, 30], "actions": ["AXPress"],
         "on": {"press": [{"cmd": "focus", "element": "name"}]}},
        {"id": "name", "role": "AXTextField", "title": "Name", "value": "", "frame": [120, 150, 200, 24],
         "settable": ["AXValue", "AXFocused"]},
        {"id": "stubborn", "role": "AXTextField", "title": "Stubborn", "value": "old", "frame": [120, 200, 200, 24],
         "settable": ["AXValue"],
         "on": {"setValue": [{"cmd": "set-attr", "element": "stubborn", "attr": "AXValue", "value": "old"}]}}]}]}},
    {"pid": 20, "name": "Viewer", "bundleId": "com.example.viewer", "ax": {"children": [
      {"id": "vwin", "role": "AXWindow", "title": "View", "windowNumber": 601, "children": [
        {"id": "next", "role": "AXButton", "title": "Next", "frame": [650, 100, 80, 30], "actions": ["AXPress"],
         "on": {"press": [{"cmd": "focus", "element": "page"}]}},
        {"id": "page", "role": "AXTextField", "title": "Page", "value": "1", "frame": [650, 150, 80, 24],
         "settable": ["AXFocused"]}]}]}}],
  "windows": [
    {"number": 601, "owner": 20, "bounds": [600, 50, 300, 300], "title": "View"},
    {"number": 501, "owner": 10, "bounds": [100, 50, 400, 300], "title": "Doc"}]
})";

class StepCheckedTest : public ActTest {
 protected:
  void SetUp() override {
    start(kTwoApps);
    ctx_.snap = windowSnapshot(10, "win", {"more", "name", "stubborn"});
  }
};

Step clickAt(StepTarget target) {
  Step step = stepOf(StepKind::Click, "click");
  step.target = target;
  return step;
}

TEST_F(StepCheckedTest, APointOfAScreenReadingIsJudgedInTheApplicationUnderIt) {
  ctx_.snap = screenSnapshot();
  std::string evidence;
  ErrorValue err;
  auto outcome = doStepChecked(clickAt(pointTarget(690, 115)), ctx_, evidence, err);  // Viewer's Next
  ASSERT_TRUE(outcome.has_value()) << err.code << ": " << err.message;
  EXPECT_EQ(ctx_.pointPid, 20);
  EXPECT_STREQ(outcomeName(*outcome), "done");
  EXPECT_EQ(evidence, "The element, the focus or the window changed after this step");
}

TEST_F(StepCheckedTest, JudgedStepsGetAnOutcomeAndEvidence) {
  std::string evidence;
  ErrorValue err;
  auto outcome = doStepChecked(clickAt(elementTarget(1)), ctx_, evidence, err);
  ASSERT_TRUE(outcome.has_value()) << err.message;
  EXPECT_STREQ(outcomeName(*outcome), "done");
  EXPECT_EQ(evidence, "The element, the focus or the window changed after this step");

  Step set = stepOf(StepKind::SetValue, "set_value");
  set.target = elementTarget(2);
  set.value = "Ada";
  outcome = doStepChecked(set, ctx_, evidence, err);
  ASSERT_TRUE(outcome.has_value()) << err.message;
  EXPECT_STREQ(outcomeName(*outcome), "done");
  EXPECT_EQ(evidence, "Read the new value back from the element");
}

TEST_F(StepCheckedTest, UnjudgedStepsAreDoneWithoutEvidenceAndFailedStepsHaveNoOutcome) {
  std::string evidence = "left over";
  ErrorValue err;
  Step wait = stepOf(StepKind::Wait, "wait");
  wait.seconds = 0.1;
  auto outcome = doStepChecked(wait, ctx_, evidence, err);
  ASSERT_TRUE(outcome.has_value());
  EXPECT_STREQ(outcomeName(*outcome), "done");
  EXPECT_EQ(evidence, "");

  outcome = doStepChecked(clickAt(elementTarget(99)), ctx_, evidence, err);
  EXPECT_FALSE(outcome.has_value());
  EXPECT_EQ(evidence, "");
  EXPECT_EQ(err.code, "element-stale");
}

// A wait for a text searches the run's window: Editor's document, not Viewer's window in front.
TEST_F(StepCheckedTest, AWaitForATextSearchesTheRunsWindow) {
  struct Case {
    const char* text;
    const char* outcome;
    const char* evidence;
  };
  const Case cases[] = {
      {"STUBBORN", "done", "\"STUBBORN\" appeared in the window"},
      {"Page", "no_change", "\"Page\" didn't appear in the window within 0.1 s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Step wait = stepOf(StepKind::Wait, "wait");
    wait.waitFor = c.text;
    wait.seconds = 0.1;
    ctx_.via = Via::Ax;
    std::string evidence;
    ErrorValue err;
    auto outcome = doStepChecked(wait, ctx_, evidence, err);
    ASSERT_TRUE(outcome.has_value()) << err.code << ": " << err.message;
    EXPECT_STREQ(outcomeName(*outcome), c.outcome);
    EXPECT_EQ(evidence, c.evidence);
    EXPECT_EQ(ctx_.via, Via::None);
  }
}

TEST_F(StepCheckedTest, ANoChangeWhileTheJobStopsIsUnsure) {
  Step set = stepOf(StepKind::SetValue, "set_value");
  set.target = elementTarget(3);
  set.value = "new";
  std::string evidence;
  ErrorValue err;
  auto outcome = doStepChecked(set, ctx_, evidence, err);
  ASSERT_TRUE(outcome.has_value()) << err.message;
  EXPECT_STREQ(outcomeName(*outcome), "no_change");
  EXPECT_EQ(evidence, "The element still shows its old value");

  // Cancelled while the step's settle runs: a timer on this thread's event loop, which only the
  // settle runs.
  job_.reset();
  RunningJob job(9);
  RunLoop::current()->addTimer(0, 0, [] { cancelJob(9); });
  outcome = doStepChecked(set, ctx_, evidence, err);
  ASSERT_TRUE(outcome.has_value()) << err.message;
  EXPECT_STREQ(outcomeName(*outcome), "unsure");
  EXPECT_EQ(evidence, "Stopped before the result could be read back; look to check");
}

}  // namespace
}  // namespace orvel::test
