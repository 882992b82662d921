// The readers of request arguments: the wrong JSON type counts as absent, and positive integers are
// read exactly, held at the top of their range rather than wrapped.
#include "job/request_args.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "support/json.h"

namespace orvel::test {
namespace {

// A string member is read by str even when empty, but nonEmptyString rejects "". The has reader is
// true only for a number, and truthy is true for true or a non-zero number but false for a string.
TEST(RequestArgs, ReadersTreatTheWrongTypeAsAbsent) {
  auto args = parseJson(R"({"s": "x", "e": "", "n": 3, "t": true, "f": false, "z": 0, "big": 1e12, "neg": -1})");
  EXPECT_EQ(str(member(args, "s")), "x");
  EXPECT_EQ(str(member(args, "e")), "");
  EXPECT_FALSE(str(member(args, "n")));
  EXPECT_FALSE(str(member(args, "none")));
  EXPECT_EQ(nonEmptyString(args, "s"), "x");
  EXPECT_FALSE(nonEmptyString(args, "e"));
  EXPECT_FALSE(nonEmptyString(args, "n"));
  EXPECT_EQ(numberMember(args, "n"), 3.0);
  EXPECT_EQ(numberMember(args, "big"), 1e12);
  EXPECT_FALSE(numberMember(args, "t"));
  EXPECT_FALSE(numberMember(args, "s"));
  EXPECT_TRUE(has(args, "n"));
  EXPECT_FALSE(has(args, "s"));
  EXPECT_FALSE(has(args, "t"));
  EXPECT_TRUE(truthy(args, "t"));
  EXPECT_TRUE(truthy(args, "n"));
  EXPECT_FALSE(truthy(args, "f"));
  EXPECT_FALSE(truthy(args, "z"));
  EXPECT_FALSE(truthy(args, "s"));
  EXPECT_FALSE(truthy(args, "none"));
  // positiveLimit uses the fallback when the value is not a positive number, as for -1. It holds a
  // value too big for 32 bits, like 1e12, at 2147483647.
  EXPECT_EQ(positiveLimit(args, "n", 9), 3);
  EXPECT_EQ(positiveLimit(args, "neg", 9), 9);
  EXPECT_EQ(positiveLimit(args, "big", 9), 2147483647);
  // An array document has no members, so every reader of it gives nothing rather than reading
  // inside the array.
  auto notObject = parseJson("[1]");
  EXPECT_FALSE(member(notObject, "n"));
  EXPECT_FALSE(positiveInteger(notObject, "n"));
}

TEST(RequestArgs, PositiveIntegersAreWholeNumbersAboveZeroReadExactly) {
  constexpr std::uint64_t kHighest = 18446744073709551615ull;
  struct Case {
    const char* n;
    std::optional<std::uint64_t> value;
    std::int32_t limit;  // positiveLimit with the fallback 600
  };
  // Fractions are cut toward zero before the check for a value above zero. So 0.9 and -0.5 are
  // absent, while 7.9 reads as 7. Values beyond 2^64 - 1, 1e300 included, are held at the highest
  // 64-bit value.
  const Case cases[] = {
      {R"("5")", std::nullopt, 600},
      {"null", std::nullopt, 600},
      {"true", std::nullopt, 600},
      {"[5]", std::nullopt, 600},
      {"0", std::nullopt, 600},
      {"-5", std::nullopt, 600},
      {"0.9", std::nullopt, 600},
      {"-0.5", std::nullopt, 600},
      {"1", 1, 1},
      {"7.9", 7, 7},
      {"2147483647", 2147483647, 2147483647},
      {"2147483648", 2147483648ull, 2147483647},
      {"4294976397", 4294976397ull, 2147483647},                  // 2^32 + 9101, not 9101
      {"9007199254740993", 9007199254740993ull, 2147483647},      // 2^53 + 1: no double holds it
      {"18446744073709551615", kHighest, 2147483647},
      {"18446744073709551616", kHighest, 2147483647},             // beyond 64 bits: held
      {"1e300", kHighest, 2147483647},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    auto args = parseJson(std::string(R"({"n": )") + c.n + "}");
    // The parse must succeed, or a broken case would pass as an absent member.
    ASSERT_FALSE(args.HasParseError());
    EXPECT_EQ(positiveInteger(args, "n"), c.value);
    EXPECT_EQ(positiveLimit(args, "n", 600), c.limit);
  }
}

TEST(RequestArgs, IdsBeyond32BitsNameNothing) {
  struct Case {
    const char* args;
    RequestedId id;
  };
  // The cases read as {a positive id was given, it fits 32 bits, its truncated value}. Zero,
  // fractions under one and negatives count as not given. 4294967295.5 truncates to the largest
  // 32-bit id, and anything above it is given but names nothing.
  const Case cases[] = {
      {R"({})", {false, true, 0}},
      {R"({"id": "7"})", {false, true, 0}},
      {R"({"id": 0})", {false, true, 0}},
      {R"({"id": 0.9})", {false, true, 0}},
      {R"({"id": -3})", {false, true, 0}},
      {R"({"id": 7.8})", {true, true, 7}},
      {R"({"id": 4294967295})", {true, true, 4294967295u}},
      {R"({"id": 4294967295.5})", {true, true, 4294967295u}},
      {R"({"id": 4294967296})", {true, false, 0}},
      {R"({"id": 4294976397})", {true, false, 0}},  // 2^32 + 9101
      {R"({"id": 18446744073709551615})", {true, false, 0}},
      {R"({"id": 1e300})", {true, false, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(requestedId(parseJson(c.args), "id"), c.id);
  }
}

}  // namespace
}  // namespace orvel::test
