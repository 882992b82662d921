// Where composed characters start and end in UTF-16 text.
#include "platform/composed_characters.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvel::test {
namespace {

// The starts of the composed characters of the text, found by walking it with composedCharacterEnd.
std::vector<std::size_t> starts(std::u16string_view text) {
  std::vector<std::size_t> out;
  for (std::size_t at = 0; at < text.size(); at = composedCharacterEnd(text, at)) out.push_back(at);
  return out;
}

TEST(ComposedCharacters, SplitTextWhereAUserSeesCharactersEnd) {
  struct Case {
    const char* what;
    std::u16string text;
    std::vector<std::size_t> starts;
  };
  // Starts are UTF-16 unit indices, and a character above U+FFFF takes two units. So "a😀b" gives
  // {0, 1, 3}. With three regional indicators the first two pair into one flag (units 0–3) and the
  // lone third starts at 4.
  const Case cases[] = {
      {"plain letters", u"abc", {0, 1, 2}},
      {"a surrogate pair", u"a\U0001F600b", {0, 1, 3}},
      {"a combining accent joins its letter", u"e\u0301x", {0, 2}},
      {"several marks", u"a\u0308\u0301\u0323b", {0, 4}},
      {"an emoji with a skin tone", u"\U0001F44D\U0001F3FDb", {0, 4}},
      {"an emoji with a variation selector", u"\u2764\uFE0Fb", {0, 2}},
      {"a family joined by zero-width joiners", u"\U0001F468\u200D\U0001F469\u200D\U0001F467b", {0, 8}},
      {"a skin-toned person joined to another", u"\U0001F469\U0001F3FD\u200D\U0001F4BBb", {0, 7}},
      {"a joiner after a letter joins nothing more", u"a\u200D\U0001F600", {0, 2}},
      {"two flags", u"\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA", {0, 4}},
      {"three regional indicators", u"\U0001F1EB\U0001F1F7\U0001F1E9", {0, 4}},
      {"a tag sequence flag", u"\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007Fb", {0, 14}},
      {"CR LF is one", u"a\r\nb", {0, 1, 3}},
      {"a mark after a line break stands alone", u"\n\u0301", {0, 1}},
      {"a lone surrogate is one", u"\xD800" u"a", {0, 1}},
      {"Devanagari vowel sign joins its consonant", u"\u0915\u093F\u0916", {0, 2}},
  };
  // The case's description goes with a failure, so the message names which text split wrongly.
  for (const Case& c : cases) EXPECT_EQ(starts(c.text), c.starts) << c.what;
}

TEST(ComposedCharacters, AnyUnitInsideACharacterFindsItsStartAndEnd) {
  // The couple takes 5 units: two surrogate pairs and a joiner at units 1–5. 'b' is unit 6 and the
  // text is 7 units long.
  std::u16string text = u"a\U0001F468\u200D\U0001F469b";  // a, a couple of 5 units, b
  // Each unit inside the couple, including the low surrogate halves and the joiner, maps back to
  // the same start 1 and end 6.
  for (std::size_t at = 1; at < 6; ++at) {
    EXPECT_EQ(composedCharacterStart(text, at), 1u) << at;
    EXPECT_EQ(composedCharacterEnd(text, at), 6u) << at;
  }
  EXPECT_EQ(composedCharacterStart(text, 0), 0u);
  EXPECT_EQ(composedCharacterEnd(text, 6), 7u);
  EXPECT_EQ(composedCharacterStart(text, 7), 7u);  // the end
  // A position past the text's end is expected to give the text's size, 7, as the end.
  EXPECT_EQ(composedCharacterEnd(text, 9), 7u);
  // On empty text, position 0 is both the start and the end.
  EXPECT_EQ(composedCharacterEnd(u"", 0), 0u);
}

}  // namespace
}  // namespace orvel::test
