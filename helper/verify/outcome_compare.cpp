// Comparing what a field shows with what a step put in: exact values, decimal numbers, and typed
// text in a form that ignores letter case and the spacing an application may add or drop.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "apps/names.h"
#include "platform/text.h"
#include "verify/step_outcome.h"

namespace orvel {

namespace {

// The Unicode White_Space characters: spaces of every width, tabs and line breaks.
bool isWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The text without white space at either end.
std::string_view trimWhiteSpace(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    Utf8Step step = decodeUtf8(text, begin);
    if (!step.valid || !isWhiteSpace(step.character)) break;
    begin += step.bytes;
  }
  std::size_t end = begin;  // just after the last character that is not white space
  for (std::size_t at = begin; at < text.size();) {
    Utf8Step step = decodeUtf8(text, at);
    at += step.bytes;
    if (!step.valid || !isWhiteSpace(step.character)) end = at;
  }
  return text.substr(begin, end - begin);
}

// A decimal number in a canonical form, so that two spellings of one value compare equal: the
// significant digits without leading or trailing zeros, times ten to `exponent`. Zero has no
// digits and no sign.
struct Decimal {
  bool negative = false;
  std::string digits;
  std::int64_t exponent = 0;
  bool operator==(const Decimal&) const = default;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the whole text as one decimal number: white space around it, a sign, digits with at most
// one decimal point, and an exponent. Independent of the locale.
std::optional<Decimal> readDecimal(std::string_view text) {
  text = trimWhiteSpace(text);
  std::size_t at = 0;
  Decimal out;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) out.negative = text[at++] == '-';
  std::string digits;
  std::int64_t fractionDigits = 0;
  bool point = false;
  for (; at < text.size(); ++at) {
    if (isDigit(text[at])) {
      digits += text[at];
      if (point) ++fractionDigits;
    } else if (text[at] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits.empty()) return std::nullopt;
  std::int64_t exponent = 0;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    bool negativeExponent = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negativeExponent = text[at++] == '-';
    if (at >= text.size() || !isDigit(text[at])) return std::nullopt;
    constexpr std::int64_t kExponentCap = std::int64_t{1} << 40;  // far beyond any number's reach
    for (; at < text.size() && isDigit(text[at]); ++at) {
      if (exponent < kExponentCap) exponent = exponent * 10 + (text[at] - '0');
    }
    if (negativeExponent) exponent = -exponent;
  }
  if (at != text.size()) return std::nullopt;

  std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return Decimal{};  // zero, whatever its sign
  std::size_t last = digits.find_last_not_of('0');
  out.digits = digits.substr(first, last - first + 1);
  out.exponent = exponent - fractionDigits + static_cast<std::int64_t>(digits.size() - 1 - last);
  return out;
}

}  // namespace

bool valueIs(const Value& value, const std::string& expected) {
  if (const std::string* text = value.asString()) return *text == expected;
  if (!value.isNumber()) return false;
  std::optional<Decimal> wanted = readDecimal(expected);
  std::optional<Decimal> shown = readDecimal(numberText(value.asNumber()));  // nothing for inf or nan
  return wanted && shown && *wanted == *shown;
}

std::string loose(const std::string& text) {
  std::string lower = lowerCase(text);
  std::string out;
  out.reserve(lower.size());
  bool gap = false;  // white space seen since the last word
  for (std::size_t at = 0; at < lower.size();) {
    Utf8Step step = decodeUtf8(lower, at);
    if (step.valid && isWhiteSpace(step.character)) {
      gap = true;
    } else {
      if (gap && !out.empty()) out += ' ';
      gap = false;
      out.append(lower, at, step.bytes);
    }
    at += step.bytes;
  }
  return out;
}

int occurrences(const std::string& text, const std::string& piece) {
  if (piece.empty()) return 0;
  int count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) {
    ++count;
  }
  return count;
}

}  // namespace orvel
