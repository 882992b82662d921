// The typed records that look, screen and peek read their arguments into, once, at their edge.
#include <gtest/gtest.h>

#include <limits>
#include <variant>

#include "observe/look_args.h"
#include "observe/peek_args.h"
#include "observe/screen_args.h"
#include "support/json.h"

namespace orvel::test {
namespace {

// A LookOptions record holds {screenshot, maxEdge, maxPixels, {maxElements, maxNodes,
// maxSeconds}}. Each limit falls back on its own default, 1456, 1150000, 600, 20000 and 4, when it
// is not a positive number. A fraction is truncated, so 7.9 gives 7 and 1000.5 gives 1000. A huge
// value is held at 2147483647. The {} in the screenshot cases must compare equal to the defaults,
// since those requests set no limits either.
TEST(LookArgs, LimitsAreWholePositiveNumbersOrTheDefaults) {
  struct Case {
    const char* args;
    LookOptions options;
  };
  const Case cases[] = {
      {"{}", {false, 1456, 1150000, {600, 20000, 4}}},
      {R"({"maxElements": 0, "maxNodes": -5, "maxSeconds": 0.5, "maxEdge": 0, "maxPixels": -1})",
       {false, 1456, 1150000, {600, 20000, 4}}},
      {R"({"maxElements": "5", "maxNodes": null, "maxSeconds": true, "maxEdge": "800", "maxPixels": [1]})",
       {false, 1456, 1150000, {600, 20000, 4}}},
      {R"({"maxElements": 5, "maxNodes": 7.9, "maxSeconds": 1, "maxEdge": 800, "maxPixels": 1000.5})",
       {false, 800, 1000, {5, 7, 1}}},
      {R"({"maxElements": 0.5, "maxNodes": 1e300, "maxSeconds": 99999999999})",
       {false, 1456, 1150000, {600, 2147483647, 2147483647}}},
      {R"({"maxElements": 99999999999, "maxNodes": 18446744073709551615})",
       {false, 1456, 1150000, {2147483647, 2147483647, 4}}},
      {R"({"screenshot": true})", {true, 1456, 1150000, {}}},
      {R"({"screenshot": 2})", {true, 1456, 1150000, {}}},
      {R"({"screenshot": 0})", {false, 1456, 1150000, {}}},
      {R"({"screenshot": "yes"})", {false, 1456, 1150000, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(readLookOptions(parseJson(c.args)), c.options);
    // The whole-request reader must give the same options as the options reader alone, so the
    // limits are read one way only.
    EXPECT_EQ(readLookArgs(parseJson(c.args)).options, c.options);
  }
}

TEST(LookArgs, TheApplicationIsANonEmptyStringAndTheWindowA32BitNumber) {
  LookArgs named = readLookArgs(parseJson(R"({"app": "Notes", "window": 4294967296})"));
  EXPECT_EQ(named.app, "Notes");
  // 4294967296 is one past the 32-bit range, so the window counts as given but naming nothing.
  EXPECT_EQ(named.window, (RequestedId{true, false, 0}));
  for (const char* args : {R"({"app": ""})", R"({"app": 5})", R"({"app": null})", "{}"}) {
    SCOPED_TRACE(args);
    LookArgs unnamed = readLookArgs(parseJson(args));
    EXPECT_FALSE(unnamed.app);
    // RequestedId{} is the form of an id that was never given.
    EXPECT_EQ(unnamed.window, RequestedId{});
  }
  EXPECT_EQ(readLookArgs(parseJson(R"({"window": 301.7})")).window, (RequestedId{true, true, 301}));
}

TEST(ScreenArgs, TheDisplayAndTheImageLimits) {
  struct Case {
    const char* args;
    ScreenArgs screen;
  };
  // ScreenArgs reads as {display id, maxEdge, maxPixels}. The display follows the same 32-bit id
  // rules as a window. maxPixels of 1e12 is held at 2147483647, and a string display counts as
  // absent.
  const Case cases[] = {
      {"{}", {{}, 1456, 1150000}},
      {R"({"display": 2, "maxEdge": 800, "maxPixels": 1e12})", {{true, true, 2}, 800, 2147483647}},
      {R"({"display": "2", "maxEdge": 0, "maxPixels": -4})", {{}, 1456, 1150000}},
      {R"({"display": 4294967296})", {{true, false, 0}, 1456, 1150000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(readScreenArgs(parseJson(c.args)), c.screen);
  }
}

TEST(PeekArgs, NumericElementsAndTwoNumberPointsInTheirOrder) {
  PeekArgs peek = readPeekArgs(parseJson(R"({"snapshot": "", "app": "Notes",
      "elements": [3, "x", 0, 2.9, -1.5, null, 18446744073709551615, 1e300],
      "points": [[10, 20], [5], "a", [1.5, -0.0], [1, "2"], [1, 2, 3], [3000000000, -7]]})"));
  // An empty snapshot string counts as absent.
  EXPECT_FALSE(peek.snapshot);
  EXPECT_EQ(peek.app, "Notes");

  // Truncated toward zero; echoed as integers where they fit 64 bits.
  std::vector<RequestNumber> asked;
  // The asked list keeps each number in the form it was read, int64, uint64 or double. number()
  // gives an int64 only where the value fits.
  std::vector<std::optional<std::int64_t>> numbers;
  for (const PeekElement& e : peek.elements) {
    asked.push_back(e.asked);
    numbers.push_back(e.number());
  }
  // "x" and null are dropped. 2.9 becomes 2 and -1.5 becomes -1, truncated toward zero. 2^64 - 1
  // stays unsigned and 1e300 stays a double, and neither has an int64 number.
  EXPECT_EQ(asked, (std::vector<RequestNumber>{std::int64_t{3}, std::int64_t{0}, std::int64_t{2}, std::int64_t{-1},
                                               std::uint64_t{18446744073709551615ull}, 1e300}));
  EXPECT_EQ(numbers, (std::vector<std::optional<std::int64_t>>{3, 0, 2, -1, std::nullopt, std::nullopt}));

  // Points keep the form the request wrote them in.
  ASSERT_EQ(peek.points.size(), 3u);
  EXPECT_EQ(toJson(numberJson(peek.points[0].x)) + "," + toJson(numberJson(peek.points[0].y)), "10,20");
  EXPECT_EQ(toJson(numberJson(peek.points[1].x)) + "," + toJson(numberJson(peek.points[1].y)), "1.5,-0.0");
  // 3000000000 is written back as an integer even though it is beyond 32 bits, while asDouble
  // still gives its value.
  EXPECT_EQ(toJson(numberJson(peek.points[2].x)) + "," + toJson(numberJson(peek.points[2].y)), "3000000000,-7");
  EXPECT_EQ(asDouble(peek.points[2].x), 3e9);

  // Each member here has the wrong JSON type, so each is dropped rather than causing a failure. A
  // number app is absent, and a non-array elements or points member leaves an empty list.
  PeekArgs empty = readPeekArgs(parseJson(R"({"snapshot": "abc", "app": 7, "elements": 3, "points": {}})"));
  EXPECT_EQ(empty.snapshot, "abc");
  EXPECT_FALSE(empty.app);
  EXPECT_TRUE(empty.elements.empty());
  EXPECT_TRUE(empty.points.empty());
}

}  // namespace
}  // namespace orvel::test
