// The one UTF-8 decoder and what is built on it: which texts are valid, how invalid ones are
// repaired, and UTF-16 lengths and conversions.
#include "platform/text.h"

#include <gtest/gtest.h>

#include <rapidjson/encodings.h>

#include <string>

namespace orvel::test {
namespace {

const std::string kFffd = "\xEF\xBF\xBD";

// RapidJSON's own check, the one every reply line passes before it is written.
bool writerAccepts(std::string_view text) {
  struct Bytes {
    using Ch = char;
    const char* p;
    const char* end;
    Ch Peek() const { return p < end ? *p : '\0'; }
    Ch Take() { return p < end ? *p++ : '\0'; }
    std::size_t Tell() const { return 0; }
  } in{text.data(), text.data() + text.size()};
  struct Sink {
    using Ch = char;
    void Put(Ch) {}
  } out;
  while (in.p < in.end) {
    if (!rapidjson::UTF8<>::Validate(in, out)) return false;
  }
  return true;
}

TEST(Text, EachInvalidUnitBecomesOneReplacementCharacter) {
  struct Case {
    std::string text;
    std::string repaired;
  };
  const Case cases[] = {
      {"status", "status"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},                 // a NUL is a character
      {"\xC2\x80\xDF\xBF", "\xC2\x80\xDF\xBF"},                          // U+0080, U+07FF
      {"\xED\x9F\xBF\xEE\x80\x80", "\xED\x9F\xBF\xEE\x80\x80"},          // U+D7FF, U+E000 around the surrogates
      {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},  // U+10000, U+10FFFF
      {"\xFF", kFffd},
      {"\xFE\xFF", kFffd + kFffd},
      {"\x80", kFffd},                                                     // a stray continuation byte
      {"x\xED\xB0\x80", "x" + kFffd + kFffd + kFffd},                    // a lone surrogate written as UTF-8
      {"\xC0\xAF", kFffd + kFffd},                                         // overlong "/"
      {"\xE0\x80\xAF", kFffd + kFffd + kFffd},                             // overlong "/"
      {"\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},                 // above U+10FFFF
      {"\xF5\x80", kFffd + kFffd},                                         // a lead byte beyond U+10FFFF
      {"ab\xE2\x82", "ab" + kFffd},                                        // cut short: one unit
      {"\xE2\x82x", kFffd + "x"},
      {"\xF0\x9F\x98!", kFffd + "!"},
      {"\xF0\x9F\x98\xF0\x9F\x98\x80", kFffd + "\xF0\x9F\x98\x80"},     // a cut-off character, then a whole one
      {"abcdefghij\xFFklmnopqrstuvwxyz", "abcdefghij" + kFffd + "klmnopqrstuvwxyz"},  // past the ASCII fast path
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(validUtf8(c.text), c.repaired);
    std::string inPlace = c.text;
    makeValidUtf8(inPlace);
    EXPECT_EQ(inPlace, c.repaired);
    EXPECT_EQ(isValidUtf8(c.text), c.text == c.repaired);
    EXPECT_TRUE(writerAccepts(c.repaired));
  }
}

// Every text of one to three bytes, and four-byte texts around every boundary of the rules: the
// decoder calls valid exactly what the reply writer accepts, repairing always gives text it
// accepts, and UTF-16 lengths and conversions agree with the repaired text.
TEST(Text, TheDecoderAgreesWithTheReplyWriterOnEveryShortText) {
  int failures = 0;
  auto check = [&failures](const std::string& text) {
    std::string repaired = validUtf8(text);
    bool ok = isValidUtf8(text) == writerAccepts(text) && writerAccepts(repaired) &&
              isValidUtf8(text) == (repaired == text) && utf16Length(text) == toUtf16(text).size() &&
              toUtf8(toUtf16(text)) == repaired;
    if (!ok && ++failures <= 5) ADD_FAILURE() << testing::PrintToString(text);
  };
  for (int a = 0; a < 256; ++a) {
    check(std::string(1, static_cast<char>(a)));
    for (int b = 0; b < 256; ++b) {
      check({static_cast<char>(a), static_cast<char>(b)});
      if (a < 0xE0) continue;  // three bytes only where a lead byte may want them
      for (int c = 0; c < 256; ++c) check({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)});
    }
  }
  const unsigned char edges[] = {0x00, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xFF};
  for (int lead = 0xF0; lead <= 0xF5; ++lead) {
    for (unsigned char b : edges) {
      for (unsigned char c : edges) {
        for (unsigned char d : edges) {
          check({static_cast<char>(lead), static_cast<char>(b), static_cast<char>(c), static_cast<char>(d)});
        }
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

TEST(Text, Utf16LengthsAndConversions) {
  EXPECT_EQ(utf16Length("\xF0\x9F\x98\x80\xE2\x82\xAC" "a"), 4u);   // a pair, one unit, one unit
  EXPECT_EQ(utf16Length("ab\xE2\x82"), 3u);                            // the unit cut short is one U+FFFD
  EXPECT_EQ(toUtf16("a\xF0\x9F\x98\x80"), (std::u16string{u'a', 0xD83D, 0xDE00}));
  EXPECT_EQ(toUtf8(std::u16string{u'a', 0xDC00, u'b'}), "a" + kFffd + "b");  // a lone low surrogate
  EXPECT_EQ(toUtf8(std::u16string{0xD83D}), kFffd);                          // a high one at the end
  std::string out;
  appendUtf8(0xD800, out);
  appendUtf8(0x110000, out);
  appendUtf8(0x10FFFF, out);
  EXPECT_EQ(out, kFffd + kFffd + "\xF4\x8F\xBF\xBF");
}

}  // namespace
}  // namespace orvel::test
