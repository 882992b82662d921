#include "platform/text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace orvel {
namespace {

constexpr char kReplacementBytes[] = "\xEF\xBF\xBD";
constexpr std::size_t kReplacementLength = 3;

// The length of the ASCII run that starts at `at`, eight bytes at a time where it can: most texts
// from applications are plain ASCII, and this is all a check of them costs.
std::size_t asciiRun(std::string_view text, std::size_t at) {
  std::size_t i = at;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    if (word & 0x8080808080808080ull) break;
  }
  while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  return i - at;
}

// The position of the first invalid unit at or after `at`, or text.size().
std::size_t firstInvalid(std::string_view text, std::size_t at) {
  while (at < text.size()) {
    at += asciiRun(text, at);
    if (at == text.size()) break;
    Utf8Step step = decodeUtf8(text, at);
    if (!step.valid) return at;
    at += step.bytes;
  }
  return text.size();
}

// The text from `at` on appended to `out`, each invalid unit as U+FFFD.
void appendRepaired(std::string_view text, std::size_t at, std::string& out) {
  while (at < text.size()) {
    std::size_t end = firstInvalid(text, at);
    out.append(text, at, end - at);
    if (end == text.size()) break;
    out.append(kReplacementBytes, kReplacementLength);
    at = end + decodeUtf8(text, end).bytes;
  }
}

}  // namespace

Utf8Step decodeUtf8(std::string_view text, std::size_t at) {
  auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t length = 0;
  char32_t c = 0;
  // The range the second byte must lie in; later bytes are always 0x80 to 0xBF. The narrower
  // second ranges rule out overlong forms (E0, F0), surrogates (ED) and values above U+10FFFF (F4).
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {kReplacementCharacter, 1, false};  // a continuation byte, C0, C1, F5 to FF
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (at + k >= text.size()) return {kReplacementCharacter, k, false};
    auto next = static_cast<unsigned char>(text[at + k]);
    if (next < low || next > high) return {kReplacementCharacter, k, false};
    low = 0x80;
    high = 0xBF;
    c = (c << 6) | (next & 0x3F);
  }
  return {c, length, true};
}

bool isValidUtf8(std::string_view text) { return firstInvalid(text, 0) == text.size(); }

void makeValidUtf8(std::string& text) {
  std::size_t first = firstInvalid(text, 0);
  if (first == text.size()) return;
  std::string out;
  out.reserve(text.size() + 8);
  out.append(text, 0, first);
  appendRepaired(text, first, out);
  text = std::move(out);
}

std::string validUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  appendRepaired(text, 0, out);
  return out;
}

std::size_t utf16Length(std::string_view text) {
  std::size_t units = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t ascii = asciiRun(text, at);
    units += ascii;
    at += ascii;
    if (at == text.size()) break;
    Utf8Step step = decodeUtf8(text, at);
    units += step.valid && step.bytes == 4 ? 2 : 1;  // a character beyond U+FFFF is a surrogate pair
    at += step.bytes;
  }
  return units;
}

std::string cutUtf16(std::string_view text, std::size_t limit) {
  // Most texts are short and valid: a text of at most `limit` bytes has at most `limit` units.
  if (text.size() <= limit) return isValidUtf8(text) ? std::string(text) : validUtf8(text);
  std::string out;
  std::size_t units = 0;
  for (std::size_t at = 0; at < text.size() && units < limit;) {
    std::size_t ascii = std::min(asciiRun(text, at), limit - units);
    out.append(text, at, ascii);
    units += ascii;
    at += ascii;
    if (at == text.size() || units == limit) break;
    Utf8Step step = decodeUtf8(text, at);
    std::size_t stepUnits = step.valid && step.bytes == 4 ? 2 : 1;
    if (units + stepUnits > limit) break;  // a pair that would be split is left out whole
    if (step.valid) {
      out.append(text, at, step.bytes);
    } else {
      out.append(kReplacementBytes, kReplacementLength);
    }
    units += stepUnits;
    at += step.bytes;
  }
  return out;
}

std::u16string toUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    Utf8Step step = decodeUtf8(text, at);
    at += step.bytes;
    char32_t c = step.character;
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

void appendUtf8(char32_t c, std::string& out) {
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = kReplacementCharacter;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string toUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    bool high = c >= 0xD800 && c <= 0xDBFF;
    if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    appendUtf8(c, out);  // a lone surrogate becomes U+FFFD
  }
  return out;
}

}  // namespace orvel
