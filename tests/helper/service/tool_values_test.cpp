// Reading the one-shot tools' integer arguments: lenient, saturating, never wrapped.
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

#include "service/tools/tool_values.h"

namespace orvel {
namespace {

TEST(ToolValues, IntegerArgumentsReadLenientlyAndSaturate) {
  struct Case {
    const char* text;
    long long value;
  };
  const Case cases[] = {
      {"42", 42},
      {"  -7", -7},
      {"+3", 3},
      {"12abc", 12},  // up to the first other character
      {"abc", 0},     // no number
      {"", 0},
      {"-", 0},
      {"0x10", 0},  // decimal only
      {"99999999999999999999", LLONG_MAX},
      {"-99999999999999999999", LLONG_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(integerArgument(c.text), c.value) << c.text;
}

TEST(ToolValues, PidArgumentsOutsideTheRangeOfProcessIdsNameNoProcess) {
  struct Case {
    const char* text;
    std::optional<pid_t> pid;
  };
  const Case cases[] = {
      {"410", 410},
      {"x", 0},
      {"-1", -1},
      {"2147483647", 2147483647},
      {"2147483648", std::nullopt},  // would wrap to a negative pid
      {"4294967706", std::nullopt},  // would wrap to 410
      {"99999999999999999999", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(pidArgument(c.text), c.pid) << c.text;
}

}  // namespace
}  // namespace orvel
