// UTF-8 to UTF-16 and back, for text that events carry and keys that name one character, and
// one character as UTF-8.
//
// Contract: pure function; any thread.
#pragma once

#include <string>

namespace orvel {

// The UTF-16 form of UTF-8 text; each byte that does not belong to a valid sequence becomes
// U+FFFD, so the result never holds half a character.
std::u16string toUtf16(const std::string& text);
// The UTF-8 form of UTF-16 text; a lone surrogate becomes U+FFFD.
std::string toUtf8(const std::u16string& text);
// Appends the UTF-8 bytes of one character (at most U+10FFFF, not a surrogate).
void appendUtf8(char32_t c, std::string& out);

}  // namespace orvel
