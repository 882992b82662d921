// The typed records an act reads its arguments and steps into, once, at the request's edge.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "act/act_args.h"
#include "act/step_args.h"
#include "support/json.h"

namespace orvel::test {
namespace {

// Reads the JSON as step number 1, the value that ends up in the step's n.
Step stepFrom(const char* json) { return readStep(parseJson(json), 1); }

// Counts must be from 1 to 10 and amounts from 1 to 100. A refused value leaves the default (count
// 1, amount 5), while a non-number such as "3" is ignored rather than refused.
TEST(StepArgs, CountsOutsideTheirRangeMakeTheStepUnreadableNamingFieldAndRange) {
  struct Case {
    const char* step;
    std::optional<std::string> message;  // nothing: readable
    int count;
    int amount;
  };
  // Fractions truncate, so 2.9 gives a count of 2; 1e7 and 0 fall outside 1 to 10 and are refused.
  const Case cases[] = {
      {R"({"do":"click","element":1})", std::nullopt, 1, 5},
      {R"({"do":"click","element":1,"count":2.9})", std::nullopt, 2, 5},
      {R"({"do":"click","element":1,"count":10})", std::nullopt, 10, 5},
      {R"({"do":"click","element":1,"count":1e7})", "count must be from 1 to 10", 1, 5},
      {R"({"do":"click","element":1,"count":0})", "count must be from 1 to 10", 1, 5},
      {R"({"do":"click","element":1,"count":"3"})", std::nullopt, 1, 5},
      {R"({"do":"scroll","element":1,"amount":100})", std::nullopt, 1, 100},
      {R"({"do":"scroll","element":1,"amount":101})", "amount must be from 1 to 100", 1, 5},
      {R"({"do":"scroll","element":1,"amount":-3})", "amount must be from 1 to 100", 1, 5},
      // A field is checked only for the kind that uses it.
      {R"({"do":"type","text":"a","count":1e7,"amount":0})", std::nullopt, 1, 5},
  };
  for (const Case& c : cases) {
    Step step = stepFrom(c.step);
    // ASSERT stops the test at the first row whose readability differs, before the dereference of
    // unreadable below.
    ASSERT_EQ(step.unreadable.has_value(), c.message.has_value()) << c.step;
    if (c.message) {
      EXPECT_EQ(step.unreadable->code, "bad-request") << c.step;
      EXPECT_EQ(step.unreadable->message, *c.message) << c.step;
    }
    EXPECT_EQ(step.count, c.count) << c.step;
    EXPECT_EQ(step.amount, c.amount) << c.step;
  }
}

TEST(StepArgs, SetValueTakesTextOrANumberAsItsDecimalTextAndRefusesOtherValues) {
  struct Case {
    const char* step;
    std::optional<std::string> value;
    bool unreadable;
  };
  // Numbers become their decimal text: 12.5 gives "12.5" and 12.0 gives "12". Booleans, null and
  // arrays are refused, a missing value stays unset, and click ignores value entirely.
  const Case cases[] = {
      {R"({"do":"set_value","element":1,"value":"12,5"})", "12,5", false},
      {R"({"do":"set_value","element":1,"value":12.5})", "12.5", false},
      {R"({"do":"set_value","element":1,"value":12.0})", "12", false},
      {R"({"do":"set_value","element":1,"value":-7})", "-7", false},
      {R"({"do":"set_value","element":1,"value":""})", "", false},
      {R"({"do":"set_value","element":1})", std::nullopt, false},
      {R"({"do":"set_value","element":1,"value":true})", std::nullopt, true},
      {R"({"do":"set_value","element":1,"value":null})", std::nullopt, true},
      {R"({"do":"set_value","element":1,"value":["a"]})", std::nullopt, true},
      {R"({"do":"click","element":1,"value":{}})", std::nullopt, false},
  };
  for (const Case& c : cases) {
    Step step = stepFrom(c.step);
    EXPECT_EQ(step.value, c.value) << c.step;
    EXPECT_EQ(step.unreadable.has_value(), c.unreadable) << c.step;
  }
}

// Fractions truncate (3.9 gives 3), values beyond int64 saturate at its maximum rather than
// wrapping, negatives stay as they are, and a string leaves the element unset.
TEST(StepArgs, ElementNumbersKeepTheirIntegerValueAndNeverWrap) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  struct Case {
    const char* step;
    std::optional<std::int64_t> element;
  };
  const Case cases[] = {
      {R"({"element":3})", 3},
      {R"({"element":3.9})", 3},
      {R"({"element":4294967297})", 4294967297},
      {R"({"element":1e300})", kMax},
      {R"({"element":18446744073709551615})", kMax},
      {R"({"element":-1})", -1},
      {R"({"element":"3"})", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(stepFrom(c.step).target.element, c.element) << c.step;
}

// hasPoint needs both x and y, yet xGiven still records a lone x.
TEST(StepArgs, APointNeedsBothCoordinatesButAnXAloneIsStillNoticed) {
  Step both = stepFrom(R"({"do":"click","x":10,"y":20.5})");
  EXPECT_TRUE(both.target.hasPoint());
  EXPECT_EQ(*both.target.y, 20.5);
  Step xOnly = stepFrom(R"({"do":"click","x":10})");
  EXPECT_FALSE(xOnly.target.hasPoint());
  EXPECT_TRUE(xOnly.target.xGiven);
  Step drag = stepFrom(R"({"do":"drag","element":2,"to":{"x":1,"y":2}})");
  ASSERT_TRUE(drag.to.has_value());
  EXPECT_TRUE(drag.to->hasPoint());
  // drag's `to` must be an object; an array leaves it unset.
  EXPECT_FALSE(stepFrom(R"({"do":"drag","element":2,"to":[1,2]})").to.has_value());
}

// A missing `do` gives Unknown with empty kindText; kind names match case-sensitively and keep the
// raw text.
TEST(StepArgs, KindsAndDefaults) {
  Step missing = stepFrom(R"({"element":1})");
  EXPECT_EQ(missing.kind, StepKind::Unknown);
  EXPECT_EQ(missing.kindText, "");
  Step odd = stepFrom(R"({"do":"Click"})");
  EXPECT_EQ(odd.kind, StepKind::Unknown);
  EXPECT_EQ(odd.kindText, "Click");
  // A non-string direction reads as "down", and the number 1 counts as true for real.
  Step scroll = stepFrom(R"({"do":"scroll","element":1,"direction":7,"real":1})");
  EXPECT_EQ(scroll.kind, StepKind::Scroll);
  EXPECT_EQ(scroll.direction, "down");
  EXPECT_TRUE(scroll.real);
  Step right = stepFrom(R"({"do":"click","element":1,"button":"right"})");
  EXPECT_TRUE(right.rightButton);
  // The button matches only lower-case "right".
  EXPECT_FALSE(stepFrom(R"({"do":"click","element":1,"button":"RIGHT"})").rightButton);
  // A string `seconds` and an empty `for` are both left unset.
  Step plainWait = stepFrom(R"({"do":"wait","seconds":"5","for":""})");
  EXPECT_FALSE(plainWait.seconds.has_value()) << "a plain wait and a wait for a text have different defaults";
  EXPECT_FALSE(plainWait.waitFor.has_value());
  Step waitGone = stepFrom(R"({"do":"wait","seconds":2.5,"for":"Saved","gone":1})");
  EXPECT_EQ(waitGone.seconds, 2.5);
  EXPECT_EQ(waitGone.waitFor, "Saved");
  EXPECT_TRUE(waitGone.gone);
  // A non-object step is still read, keeping the position it was given as n.
  EXPECT_FALSE(readStep(parseJson("42"), 3).isObject);
  EXPECT_EQ(readStep(parseJson("42"), 3).n, 3);
}

// The pid 4294967706 stays whole, and the window number 2001.7 truncates to 2001.
TEST(ActArgs, ApprovalIdsTakeTheirIntegerValueWithoutWrapping) {
  ActArgs args = readActArgs(parseJson(
      R"({"expect":{"pid":4294967706,"bundleId":"com.apple.TextEdit","window":{"number":2001.7,"title":"Notes"}}})"));
  EXPECT_TRUE(args.expect.hasPid);
  EXPECT_EQ(args.expect.pid, 4294967706);  // 2^32 + 410 names no process, not process 410
  EXPECT_EQ(args.expect.bundleId, "com.apple.TextEdit");
  EXPECT_EQ(args.expect.window, 2001);
  EXPECT_EQ(args.expect.title, "Notes");

  // pid 0 counts as no pid; a negative window number reads as 0, a non-string title as empty, and
  // a missing bundleId stays unset.
  ActArgs none = readActArgs(parseJson(R"({"expect":{"pid":0,"window":{"number":-2,"title":5}}})"));
  EXPECT_FALSE(none.expect.hasPid);
  EXPECT_EQ(none.expect.window, 0);
  EXPECT_EQ(none.expect.title, "");
  EXPECT_FALSE(none.expect.bundleId.has_value());
}

// rebindCount counts all five entries. rebind keeps only the two with a numeric n and a non-empty
// name, dropping the string n, the empty name and the bare 7. The 6.5 truncates to 6.
TEST(ActArgs, RebindKeepsUsableEntriesAndCountsThemAll) {
  ActArgs args = readActArgs(parseJson(R"({"rebind":[
      {"n":3,"role":"AXButton","name":"Save"},
      {"n":4,"role":"AXButton","name":""},
      {"n":"5","role":"AXButton","name":"Open"},
      7,
      {"n":6.5,"role":"AXTextField","name":"Title"}]})"));
  EXPECT_EQ(args.rebindCount, 5u);
  ASSERT_EQ(args.rebind.size(), 2u);
  EXPECT_EQ(args.rebind[0].n, 3);
  EXPECT_EQ(args.rebind[0].name, "Save");
  EXPECT_EQ(args.rebind[1].n, 6);
  EXPECT_EQ(args.rebind[1].role, "AXTextField");
}

// Non-object steps keep their place and 1-based n, and a click with count 99 is unreadable.
// maxElements lands in look.walk, and an empty app string reads as no app.
TEST(ActArgs, StepsOverlayObserveAndReadingOptions) {
  ActArgs args = readActArgs(parseJson(
      R"({"steps":[{"do":"wait"},"x",{"do":"click","count":99}],"overlay":{"stop":"Halt"},"observe":true,
          "maxElements":50,"snapshot":"abc","app":""})"));
  ASSERT_EQ(args.steps.size(), 3u);
  EXPECT_EQ(args.steps[1].n, 2);
  EXPECT_FALSE(args.steps[1].isObject);
  EXPECT_TRUE(args.steps[2].unreadable.has_value());
  ASSERT_TRUE(args.overlay.has_value());
  EXPECT_EQ(args.overlay->stop, "Halt");
  EXPECT_TRUE(args.observe);
  EXPECT_EQ(args.look.walk.maxElements, 50);
  EXPECT_EQ(args.snapshot, "abc");
  EXPECT_FALSE(args.app.has_value());

  // Fields of the wrong type are dropped: steps given as an object, overlay as a string, and
  // observe as a string all read as absent or false.
  ActArgs bare = readActArgs(parseJson(R"({"steps":{"do":"wait"},"overlay":"yes","observe":"yes"})"));
  EXPECT_TRUE(bare.steps.empty());
  EXPECT_FALSE(bare.overlay.has_value());
  EXPECT_FALSE(bare.observe);
}

}  // namespace
}  // namespace orvel::test
