// Text as the helper keeps it: UTF-8. The one decoder of the program, and what is built on it:
// checking and repairing text, lengths and cuts in UTF-16 code units (as the platform counts
// characters), and conversion to and from UTF-16.
//
// The decoder follows the Unicode rules for well-formed UTF-8: no overlong forms, no surrogates
// (U+D800 to U+DFFF, which a lone UTF-16 surrogate written as UTF-8 would give), nothing above
// U+10FFFF. Where the bytes are not a valid sequence, their maximal subpart (the longest start of
// a valid sequence there, else the one byte) is one invalid unit: repairing replaces each by one
// U+FFFD. So "a\xE2\x82b" (a character cut short) repairs to "a\uFFFDb" and "\xFF\xFE" to two.
//
// Text that comes from other applications is made valid where it enters the logic (the platform's
// text values, the readers of application and window records): a reply can always be written.
//
// Contract: pure functions; any thread; never block. Results are owned by the caller.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvel {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// One step of decoding: the character that starts at a position and how many bytes it takes. An
// invalid unit gives U+FFFD, `valid` false, and the length of its maximal subpart (1 to 3 bytes).
struct Utf8Step {
  char32_t character = 0;
  std::size_t bytes = 1;
  bool valid = true;
};
// Decodes the sequence that starts at `at` (less than text.size()).
Utf8Step decodeUtf8(std::string_view text, std::size_t at);

// Whether the whole text is valid UTF-8. Plain ASCII is checked eight bytes at a time.
bool isValidUtf8(std::string_view text);
// Replaces each invalid unit of the text by U+FFFD, in place; valid text is left as it is.
void makeValidUtf8(std::string& text);
// The text with each invalid unit replaced by U+FFFD.
std::string validUtf8(std::string_view text);

// Length in UTF-16 code units: a character beyond U+FFFF counts 2, an invalid unit 1 (the
// U+FFFD it stands for).
std::size_t utf16Length(std::string_view text);
// The first `limit` UTF-16 code units of the text, as valid UTF-8 (invalid units become U+FFFD).
// A character that would be split (a surrogate pair straddling the limit) is left out whole, so
// a cut never leaves half a character.
std::string cutUtf16(std::string_view text, std::size_t limit);

// The UTF-16 form of the text; each invalid unit becomes U+FFFD.
std::u16string toUtf16(std::string_view text);
// The UTF-8 form of UTF-16 text; a lone surrogate becomes U+FFFD.
std::string toUtf8(std::u16string_view text);
// Appends the UTF-8 bytes of one character; a surrogate or a value above U+10FFFF appends U+FFFD.
void appendUtf8(char32_t c, std::string& out);

}  // namespace orvel
