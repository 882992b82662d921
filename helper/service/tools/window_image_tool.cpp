// window-image: one window's image as PNG or JPEG bytes on standard output.
#include <cctype>
#include <climits>
#include <cstdint>

#include "observe/window_image.h"
#include "service/cli.h"

namespace orvel {
namespace {

// Smallest longest edge the tool captures at, whatever it is asked for.
constexpr int kMinWindowImageEdge = 200;

// Leading blanks, an optional sign, then decimal digits up to the first other character; text
// that is no number reads as 0. The value saturates at the type's limits instead of wrapping.
long long leadingInteger(const std::string& text, long long low, long long high) {
  constexpr long long kCap = 1000000000000000000;  // far beyond every limit used, far below overflow
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long magnitude = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    magnitude = magnitude >= kCap / 10 ? kCap : magnitude * 10 + (text[i] - '0');
  }
  long long value = negative ? -magnitude : magnitude;
  return value < low ? low : (value > high ? high : value);
}

}  // namespace

int toolWindowImage(const Arguments& args) {
  // A negative window number names no window: 0, which captures nothing.
  auto window = static_cast<std::uint32_t>(leadingInteger(args[0], 0, UINT32_MAX));
  auto maxEdge = static_cast<int>(leadingInteger(args[1], INT_MIN, INT_MAX));
  return windowImage(window, maxEdge < kMinWindowImageEdge ? kMinWindowImageEdge : maxEdge);
}

}  // namespace orvel
