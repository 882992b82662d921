// Judging a step from its watch: set values read back, typed text looked for, dragged items
// compared, everything else by the change watch; and the comparisons these use.
#include "verify/step_outcome.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "input/running_job.h"
#include "platform/run_loop.h"
#include "service/job_control.h"
#include "support/sim_fixture.h"
#include "verify/watch_scene.h"

namespace orvel::test {
namespace {

// A form in the application that has the keyboard focus; "field" has the focus. The button's
// press behaviour is what a case needs (`onPress`, a JSON list of control steps).
std::string formScene(const std::string& onPress = "[]") {
  // Builds the scene that runCases loads afresh for each case. onPress is spliced in raw as the
  // value of the button's "press" key, so it must be valid JSON list text; the default "[]" gives
  // the button no effect. "field" starts with the focus, "fruit" starts as "banana", "num" holds
  // the integer 7, and "box" sits at 40,50.
  return R"({"apps": [{"pid": 10, "name": "Editor", "active": true, "ax": {"children": [
    {"id": "win", "role": "AXWindow", "title": "Form", "children": [
      {"id": "field", "role": "AXTextField", "value": "", "focused": true, "settable": ["AXValue", "AXFocused"]},
      {"id": "next", "role": "AXTextField", "value": "", "settable": ["AXValue", "AXFocused"]},
      {"id": "fruit", "role": "AXTextField", "value": "banana", "settable": ["AXValue"]},
      {"id": "num", "role": "AXIncrementor", "value": 7, "settable": ["AXValue"]},
      {"id": "pw", "role": "AXSecureTextField", "value": "secret", "settable": ["AXValue"]},
      {"id": "label", "role": "AXStaticText"},
      {"id": "box", "role": "AXImage", "frame": [40, 50, 10, 10]},
      {"id": "go", "role": "AXButton", "actions": ["AXPress"], "on": {"press": )" + onPress + R"(}}
    ]}]}}]})";
}

// Only isObject and kind are set; text, value and target keep their defaults, so each helper below
// fills in just what its judging reads.
Step stepOf(StepKind kind) {
  Step step;
  step.isObject = true;
  step.kind = kind;
  return step;
}

Step setValueStep(const std::string& value) {
  Step step = stepOf(StepKind::SetValue);
  step.value = value;
  return step;
}

// The same helper serves Type and Paste; the cases show both are judged alike, by looking for text
// in the field's value.
Step typeStep(StepKind kind, const std::string& text) {
  Step step = stepOf(kind);
  step.text = text;
  return step;
}

// Goes through the accessibility setter and expects kAXErrorSuccess, so a case whose element is
// not settable fails here rather than in the outcome check.
void setValue(sim::SimPlatform& sim, const std::string& id, Value value) {
  EXPECT_EQ(accessibility().axSetAttributeValue(sceneElement(sim, 10, id), "AXValue", value), kAXErrorSuccess);
}

// One row of a table-driven test. onPress and focusFirst come last with defaults, so most rows
// leave them out and only the rows that need them spell out both, as in "[]", "label".
struct StepCase {
  const char* what;
  Step step;
  const char* target;  // scene id of the watched target, "" for none (the focused field is watched)
  std::function<void(sim::SimPlatform&)> effect;  // what the step did to the application
  Outcome outcome;
  const char* evidence;
  std::string onPress = "[]";
  const char* focusFirst = "";  // scene id of the element that has the focus when the step begins
};

// For each case: a fresh scene, an optional move of the focus, and a RunningJob alive until the
// judging ends. The watch begins before the effect runs, so what the effect does is what the watch
// sees as the step's change. stepOutcome then fills in the evidence.
void runCases(const std::vector<StepCase>& cases) {
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto& sim = useScene(formScene(c.onPress));
    // focusFirst is a C string, so *c.focusFirst is true only when it is not empty. The focus
    // moves before the watch begins, so this is the starting state, not part of the step.
    if (*c.focusFirst) control(sim, std::string(R"({"cmd":"focus","pid":10,"element":")") + c.focusFirst + "\"}");
    RunningJob job;
    Watch watch;
    // An empty target passes a default ElementRef, which the StepCase field says means the focused
    // field is watched.
    watchBegin(watch, 10, *c.target ? sceneElement(sim, 10, c.target) : ElementRef());
    c.effect(sim);
    std::string evidence;
    // Compared by name, so a failure prints "no_change" or "unsure" instead of an enum number.
    EXPECT_STREQ(outcomeName(stepOutcome(watch, c.step, evidence)), outcomeName(c.outcome));
    EXPECT_EQ(evidence, c.evidence);
  }
}

// The effect of a step that changed nothing in the application.
const auto kNothing = [](sim::SimPlatform&) {};

// A numeric element is compared as a number: 42.0 against "42" is Done. "1,000" against "1000" is
// Unsure, not NoChange, because the value changed but valueIs rejects the comma.
TEST(StepOutcome, SetValueIsReadBack) {
  runCases({
      {"a numeric field that now holds 42.0, set to 42", setValueStep("42"), "num",
       [](sim::SimPlatform& sim) { setValue(sim, "num", Value::real(42.0)); }, Outcome::Done,
       "Read the new value back from the element"},
      {"a text field that shows the value", setValueStep("hello"), "field",
       [](sim::SimPlatform& sim) { setValue(sim, "field", Value::string("hello")); }, Outcome::Done,
       "Read the new value back from the element"},
      // The application shows the value only 300 ms later: read again after the settle.
      {"a field that takes the value late", setValueStep("late"), "field",
       [](sim::SimPlatform& sim) { press(sim, 10, "go"); }, Outcome::Done, "Read the new value back from the element",
       R"([{"cmd": "set-attr", "element": "field", "attr": "AXValue", "value": "late", "delayMs": 300}])"},
      {"the field keeps its old value", setValueStep("42"), "field", kNothing, Outcome::NoChange,
       "The element still shows its old value"},
      {"the application reformats it", setValueStep("1000"), "field",
       [](sim::SimPlatform& sim) { setValue(sim, "field", Value::string("1,000")); }, Outcome::Unsure,
       "The element changed, but not to exactly the value set (the app may have reformatted it); look to check"},
      {"an element without a value", setValueStep("x"), "label", kNothing, Outcome::Unsure,
       "The element's value can't be read back; look to check"},
      {"a password field", setValueStep("secret"), "pw", kNothing, Outcome::Unsure,
       "This is a password field, so its value can't be read back; look to check"},
  });
}

// Judged by counting the text in the value before and after. "bananaa" holds "a" 4 times against 3
// in "banana", so it is Done. "Banana!" still holds it 3 times, so it is Unsure. "Hello" counts
// for "hello", so letter case does not have to match.
TEST(StepOutcome, TypedTextIsLookedForInTheField) {
  runCases({
      {"hello into an empty field that shows Hello", typeStep(StepKind::Type, "hello"), "field",
       [](sim::SimPlatform& sim) { setValue(sim, "field", Value::string("Hello")); }, Outcome::Done,
       "The field's value now contains the text"},
      {"a pasted into banana, now bananaa", typeStep(StepKind::Paste, "a"), "fruit",
       [](sim::SimPlatform& sim) { setValue(sim, "fruit", Value::string("bananaa")); }, Outcome::Done,
       "The field's value now contains the text"},
      // The text shows only after the first settle gave up: the second one sees it.
      {"text that appears after 1.5 s", typeStep(StepKind::Type, "hello"), "field",
       [](sim::SimPlatform& sim) { press(sim, 10, "go"); }, Outcome::Done, "The field's value now contains the text",
       R"([{"cmd": "set-attr", "element": "field", "attr": "AXValue", "value": "hello", "delayMs": 1500}])"},
      {"a into banana, still banana", typeStep(StepKind::Type, "a"), "fruit", kNothing, Outcome::Unsure,
       "The field's value doesn't show the text as typed; look to check"},
      // The value changed and holds the text, but no more often than before: not typed.
      {"a into banana, now banana!", typeStep(StepKind::Type, "a"), "fruit",
       [](sim::SimPlatform& sim) { setValue(sim, "fruit", Value::string("Banana!")); }, Outcome::Unsure,
       "The field's value doesn't show the text as typed; look to check"},
      {"the target field did not change", typeStep(StepKind::Type, "hello"), "field", kNothing, Outcome::NoChange,
       "The field's value didn't change, so the text didn't go in"},
      // The target kept its value, but the text went into a neighbouring field: typing it again
      // would put it there twice, so this is not "no_change".
      {"the target did not change, the text went into the next field", typeStep(StepKind::Type, "hello"), "field",
       [](sim::SimPlatform& sim) {
         // The focus moves first, then the value lands in "next". The watched "field" keeps its
         // empty value throughout.
         control(sim, R"({"cmd":"focus","pid":10,"element":"next"})");
         control(sim, R"({"cmd":"set-attr","pid":10,"element":"next","attr":"AXValue","value":"hello"})");
       },
       Outcome::Unsure, "The field's value doesn't show the text as typed; look to check"},
      // Nothing the fingerprint follows changed, but the application announced a change elsewhere.
      {"the target did not change, another field announced a new value", typeStep(StepKind::Paste, "hello"),
       "field",
       [](sim::SimPlatform& sim) {
         // Only "fruit" changes. The target is never touched, yet the outcome is Unsure, not
         // NoChange.
         control(sim, R"({"cmd":"set-attr","pid":10,"element":"fruit","attr":"AXValue","value":"bananahello"})");
       },
       Outcome::Unsure, "The field's value doesn't show the text as typed; look to check"},
      {"the focused field, not a target, did not change", typeStep(StepKind::Type, "hello"), "", kNothing,
       Outcome::Unsure, "The field's value doesn't show the text as typed; look to check"},
      {"the field changed, but not by the text", typeStep(StepKind::Type, "hello"), "field",
       [](sim::SimPlatform& sim) { setValue(sim, "field", Value::string("help")); }, Outcome::Unsure,
       "The field's value doesn't show the text as typed; look to check"},
      {"the focus moved on to the next field", typeStep(StepKind::Type, "hello"), "",
       [](sim::SimPlatform& sim) { control(sim, R"({"cmd":"focus","pid":10,"element":"next"})"); }, Outcome::Unsure,
       "The focus moved to another field, so the text can't be checked; look to check"},
      {"a password field", typeStep(StepKind::Paste, "secret"), "pw", kNothing, Outcome::Unsure,
       "This is a password field, so its value can't be read back; look to check"},
      {"the focused element has no value, the window changed", typeStep(StepKind::Type, "hello"), "",
       [](sim::SimPlatform& sim) {
         // This row sets focusFirst to "label", an element without a value. Only the window's
         // title changes.
         control(sim, R"({"cmd":"set-attr","pid":10,"element":"win","attr":"AXTitle","value":"Sent"})");
       },
       Outcome::Unsure, "Something changed, but the field's value can't be read; look to check", "[]", "label"},
      // The window changes and changes back during the first settle: the change still counts.
      {"the focused element has no value, the window changed and changed back", typeStep(StepKind::Type, "hello"),
       "",
       [](sim::SimPlatform& sim) {
         sim::SimPlatform* desk = &sim;  // outlives the case: the timers run within its settles
         // The title becomes "Sent" at 0.3 s and goes back to "Form" about 1 ms later. A
         // comparison of the start and the end alone would see no change, but the expected
         // evidence reports a change.
         RunLoop::current()->addTimer(0.3, 0, [desk] {
           setQuietly(*desk, 10, "win", "AXTitle", Value::string("Sent"));
           RunLoop::current()->addTimer(0.001, 0,
                                        [desk] { setQuietly(*desk, 10, "win", "AXTitle", Value::string("Form")); });
         });
       },
       Outcome::Unsure, "Something changed, but the field's value can't be read; look to check", "[]", "label"},
      {"the focused element has no value, nothing changed", typeStep(StepKind::Type, "hello"), "", kNothing,
       Outcome::Unsure, "Nothing visible changed and the field's value can't be read; look to check", "[]", "label"},
  });
}

// The values compared before and after are whole: text typed at the end of a field that holds far
// more than a reply would show still counts as typed.
TEST(StepOutcome, TypingAtTheEndOfALongValueIsSeen) {
  // Built directly rather than through runCases, because the starting value has to be set before
  // the watch begins.
  auto& sim = useScene(formScene());
  // 3000 characters, far more than the test's own comment says a reply would show.
  const std::string longText(3000, 'x');
  // Sets the starting value before the watch, so the watch takes it as its "before".
  setQuietly(sim, 10, "field", "AXValue", Value::string(longText));
  RunningJob job;
  Watch watch;
  watchBegin(watch, 10, sceneElement(sim, 10, "field"));
  // "hello" occurs 0 times before and 1 time after, but only if both whole values are compared; a
  // value cut short at the front would lose the appended text.
  setValue(sim, "field", Value::string(longText + " hello"));
  std::string evidence;
  EXPECT_STREQ(outcomeName(stepOutcome(watch, typeStep(StepKind::Type, "hello"), evidence)), "done");
  EXPECT_EQ(evidence, "The field's value now contains the text");
}

// The case "destroyed and made again elsewhere" shows that an item replaced by a new element at
// 80,90 still counts as moved. A box left at 40,50 is Unsure rather than NoChange.
TEST(StepOutcome, ADraggedItemIsJudgedByItsPosition) {
  runCases({
      {"moved", stepOf(StepKind::Drag), "box",
       [](sim::SimPlatform& sim) {
         // The new position 80,90 against the starting frame's 40,50.
         control(sim, R"({"cmd":"set-attr","pid":10,"element":"box","attr":"AXPosition","value":{"point":[80,90]}})");
       },
       Outcome::Done, "The dragged item moved"},
      {"destroyed and made again elsewhere", stepOf(StepKind::Drag), "box",
       [](sim::SimPlatform& sim) {
         control(sim, R"({"cmd":"remove-element","pid":10,"element":"box"})");
         control(sim,
                 R"({"cmd":"add-element","pid":10,"parent":"win","element":{"role":"AXImage","frame":[80,90,10,10]}})");
       },
       Outcome::Done, "The dragged item moved"},
      {"still where it was", stepOf(StepKind::Drag), "box", kNothing, Outcome::Unsure,
       "The dragged item is still where it was, or its place can't be read; look to check"},
  });
}

// A moved focus is enough for Done, whatever the kind of step. An announcement alone, or nothing
// at all, is Unsure, with different evidence for each.
TEST(StepOutcome, OtherStepsAreJudgedByTheChangeWatch) {
  const char* done = "The element, the focus or the window changed after this step";
  auto moveFocus = [](sim::SimPlatform& sim) { control(sim, R"({"cmd":"focus","pid":10,"element":"next"})"); };
  auto layoutOnly = [](sim::SimPlatform& sim) {
    // Sends an AXLayoutChanged notification for the box, using its serial, without changing any
    // attribute, so only the announcement differs from the start.
    sim.notify(10, sim::simHandle(sceneElement(sim, 10, "box"))->serial(), "AXLayoutChanged");
  };
  runCases({
      {"a click that moves the focus", stepOf(StepKind::Click), "", moveFocus, Outcome::Done, done},
      {"a key that moves the focus", stepOf(StepKind::Key), "", moveFocus, Outcome::Done, done},
      {"a scroll that moves the focus", stepOf(StepKind::Scroll), "", moveFocus, Outcome::Done, done},
      {"an action that moves the focus", stepOf(StepKind::Action), "", moveFocus, Outcome::Done, done},
      {"a click after which only the layout is announced", stepOf(StepKind::Click), "", layoutOnly, Outcome::Unsure,
       "Something in the app changed, but not this element, the focus or the window; look to check"},
      {"a click after which nothing happens", stepOf(StepKind::Click), "", kNothing, Outcome::Unsure,
       "Nothing visible changed after this step (some steps have no visible effect); look to check"},
  });
}

// unlessStopped turns only NoChange into Unsure, and only after the job is cancelled. Done and its
// evidence pass through untouched.
TEST(StepOutcome, ANoChangeJudgedWhileTheJobStopsIsUnsure) {
  const char* stopped = "Stopped before the result could be read back; look to check";
  auto& sim = useScene(formScene());
  {
    // Job 3 lives only inside this block, so the second part below runs under its own job 4.
    RunningJob job(3);
    std::string evidence = "The element still shows its old value";
    // Not cancelled yet: the outcome and the evidence stay as they were.
    EXPECT_EQ(unlessStopped(Outcome::NoChange, evidence), Outcome::NoChange);
    EXPECT_EQ(evidence, "The element still shows its old value");
    cancelJob(3);
    EXPECT_EQ(unlessStopped(Outcome::NoChange, evidence), Outcome::Unsure);
    EXPECT_EQ(evidence, stopped);
    evidence = "Read the new value back from the element";
    EXPECT_EQ(unlessStopped(Outcome::Done, evidence), Outcome::Done);
    EXPECT_EQ(evidence, "Read the new value back from the element");
  }

  // A set value that did not show, judged after a cancel: the settle ends at once.
  RunningJob job(4);
  Watch watch;
  watchBegin(watch, 10, sceneElement(sim, 10, "field"));
  // Cancelled before judging. stepOutcome itself still returns NoChange, and only unlessStopped
  // makes it Unsure.
  cancelJob(4);
  std::string evidence;
  Outcome outcome = stepOutcome(watch, setValueStep("42"), evidence);
  EXPECT_EQ(outcome, Outcome::NoChange);
  EXPECT_EQ(unlessStopped(outcome, evidence), Outcome::Unsure);
  EXPECT_EQ(evidence, stopped);
}

// These strings are what the tests above compare through outcomeName.
TEST(StepOutcome, OutcomeNames) {
  EXPECT_STREQ(outcomeName(Outcome::Done), "done");
  EXPECT_STREQ(outcomeName(Outcome::NoChange), "no_change");
  EXPECT_STREQ(outcomeName(Outcome::Unsure), "unsure");
}

// Numbers are compared as numbers once surrounding white space is trimmed, so forms like "+42",
// "4.2e1", "042.000" and "42." all match 42. Strings must match exactly, with no trimming and the
// same letter case. A boolean true matches "1", and a point matches nothing.
TEST(OutcomeCompare, ValueIs) {
  struct Case {
    Value value;
    const char* expected;
    bool is;
  };
  // 9007199254740993 is 2^53 + 1, which a double can't hold: as doubles both 9007199254740992 and
  // 9007199254740993 become 9007199254740992. The false row proves the integer is not compared by
  // way of a double.
  const Case cases[] = {
      {Value::integer(42), "42", true},
      {Value::integer(42), " 42 ", true},
      {Value::integer(42), "\t42\n", true},
      {Value::integer(42), "42.0", true},
      {Value::integer(42), "+42", true},
      {Value::integer(42), "4.2e1", true},
      {Value::integer(42), "042.000", true},
      {Value::real(42.0), "42", true},
      {Value::real(12.5), "12.5", true},
      {Value::real(-0.25), "-.25", true},
      {Value::integer(0), "-0", true},
      {Value::real(0.1), "0.1", true},
      {Value::integer(9007199254740993), "9007199254740993", true},  // exact beyond a double's reach
      {Value::integer(9007199254740993), "9007199254740992", false},
      {Value::integer(42), "abc", false},
      {Value::integer(42), "42abc", false},
      {Value::integer(42), "4 2", false},
      {Value::integer(42), "", false},
      {Value::integer(42), "43", false},
      {Value::integer(42), "42.", true},
      {Value::integer(42), "4..2", false},
      {Value::integer(42), "42e", false},
      {Value::integer(1000), "1,000", false},
      {Value::string("42"), "42", true},
      {Value::string("42"), "42.0", false},
      {Value::string("42"), " 42", false},
      {Value::string("Hello"), "hello", false},
      {Value(), "", false},
      {Value::boolean(true), "1", true},
      {Value::point({1, 2}), "1", false},
  };
  // SCOPED_TRACE quotes the expected text so that the rows "", " 42 " and "\t42\n" can be told
  // apart in a failure.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.expected + "\"");
    EXPECT_EQ(valueIs(c.value, c.expected), c.is);
  }
}

// loose lowercases, including letters beyond ASCII, turns each run of white space into one space,
// and trims both ends. No-break space and the line separator U+2028 count as white space.
TEST(OutcomeCompare, Loose) {
  struct Case {
    const char* text;
    const char* loose;
  };
  const Case cases[] = {
      {"Hello\n  World", "hello world"},
      {"hello world", "hello world"},
      {"  Tabs\tand\r\nbreaks  ", "tabs and breaks"},
      {"", ""},
      {" \n\t ", ""},
      {"ÄPFEL\u00A0Birne", "äpfel birne"},  // a no-break space is white space too
      {"a\u2028b", "a b"},
      {"ONE", "one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(loose(c.text), c.loose);
  }
}

// Counts from the left without overlap: "aaaa" holds "aa" twice, not three times. An empty piece
// counts 0, and a piece longer than the text counts 0.
TEST(OutcomeCompare, Occurrences) {
  struct Case {
    const char* text;
    const char* piece;
    int count;
  };
  const Case cases[] = {
      {"banana", "a", 3}, {"bananaa", "a", 4}, {"banana", "ana", 1},  // non-overlapping, from the left
      {"aaaa", "aa", 2},  {"banana", "", 0},   {"", "a", 0},
      {"hello", "hello", 1}, {"hell", "hello", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.piece);
    EXPECT_EQ(occurrences(c.text, c.piece), c.count);
  }
}

}  // namespace
}  // namespace orvel::test
