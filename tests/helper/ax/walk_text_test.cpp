// Texts as the walk takes them: valid text, cut by UTF-16 length, never through a character.
#include "ax/walk_text.h"

#include <gtest/gtest.h>

#include "ax/walk.h"
#include "ax/walk_scene.h"

namespace orvel::test {
namespace {

const std::string kEmoji = "\xF0\x9F\x98\x80";  // U+1F600: two UTF-16 units, four UTF-8 bytes
const std::string kEuro = "\xE2\x82\xAC";       // U+20AC: one unit, three bytes
const std::string kFffd = "\xEF\xBF\xBD";       // U+FFFD, what an invalid sequence becomes

// A cut counts UTF-16 units, never leaves half a character, and gives valid text: each invalid
// sequence is one U+FFFD, one unit.
TEST(WalkText, CutsCountUtf16UnitsAndNeverLeaveHalfACharacter) {
  struct Case {
    std::string text;
    std::size_t limit;
    std::string cut;
  };
  const Case cases[] = {
      {std::string(199, 'a') + kEmoji, 200, std::string(199, 'a')},  // the pair straddles the limit
      {std::string(198, 'a') + kEmoji + "b", 200, std::string(198, 'a') + kEmoji},
      {std::string(200, 'a') + kEmoji, 200, std::string(200, 'a')},
      {kEuro + kEuro + kEuro, 2, kEuro + kEuro},                      // three bytes, one unit each
      {kEmoji + kEmoji, 3, kEmoji},
      {"short", 200, "short"},
      {"\xFF\xFE" "ab", 3, kFffd + kFffd + "a"},                       // stray bytes: one U+FFFD each
      {"\xFF\xFE" "ab", 200, kFffd + kFffd + "ab"},                    // also in a text under the limit
      {"ab\xE2\x82" "cd", 4, "ab" + kFffd + "c"},                       // a character cut short is one unit
      {std::string(199, 'a') + "\xF0\x9F\x98", 200, std::string(199, 'a') + kFffd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text) + " at " + std::to_string(c.limit));
    std::string cut = cutUtf16(c.text, c.limit);
    EXPECT_EQ(cut, c.cut);
    EXPECT_TRUE(isValidUtf8(cut));
    EXPECT_LE(utf16Length(cut), c.limit);
  }
}

TEST(WalkText, InvalidBytesInAValueBecomeReplacementCharacters) {
  EXPECT_EQ(textOf(Value::string("Sa\xFFve")), "Sa" + kFffd + "ve");
  EXPECT_EQ(textOf(Value::richText("a\xE2\x82")), "a" + kFffd);
  EXPECT_EQ(textOf(Value::url("https://a.example/\xFE")), "https://a.example/" + kFffd);
  // Cut after the repair: 1999 units and the U+FFFD of the last byte make 2000.
  EXPECT_EQ(textOf(Value::string(std::string(1999, 'v') + "\xFF" + "tail")), std::string(1999, 'v') + kFffd);
}

TEST(WalkText, ValuesBecomeTextByTheirKind) {
  struct Case {
    Value value;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {Value::string(""), ""},
      {Value::richText("rich"), "rich"},
      {Value::integer(42), "42"},
      {Value::real(2.5), "2.5"},
      {Value::boolean(true), "1"},
      {Value::url("https://a.example/"), "https://a.example/"},
      {Value::point({1, 2}), std::nullopt},
      {Value::error(-25212), std::nullopt},
      {Value(), std::nullopt},
      {Value::string(std::string(1999, 'v') + kEmoji), std::string(1999, 'v')},
  };
  for (const Case& c : cases) EXPECT_EQ(textOf(c.value), c.text);
}

TEST(WalkText, TheWalkCutsValuesAt2000AndNamesAt200WithoutSplittingAPair) {
  auto& sim = useScene(windowScene(R"({"role": "AXButton", "title": ")" + std::string(199, 't') + kEmoji +
                                   R"(", "value": ")" + std::string(1999, 'v') + kEmoji + R"(", "description": ")" +
                                   std::string(199, 'd') + kEmoji + R"("})"));
  NodeWalk walk = walkWindow(sim, 10, "w");
  ASSERT_EQ(walk.nodes.size(), 2u);
  EXPECT_EQ(walk.nodes[1].value, std::string(1999, 'v'));
  EXPECT_EQ(walk.nodes[1].name, std::string(199, 't') + kEmoji) << "a record's title is cut at 2000 only";
  ASSERT_EQ(walk.names.size(), 1u);
  EXPECT_EQ(walk.names[0], std::string(199, 't'));
  EXPECT_EQ(walk.descs[0], std::string(199, 'd'));
  EXPECT_EQ(walk.chars, 3u + 201u + 1999u + 201u);
}

TEST(WalkText, IdentityNameTakesTheFirstNonEmptyText) {
  EXPECT_EQ(identityName("t", "d", "p"), "t");
  EXPECT_EQ(identityName("", "d", "p"), "d");
  EXPECT_EQ(identityName(std::nullopt, "", "p"), "p");
  EXPECT_EQ(identityName(std::nullopt, std::nullopt, std::nullopt), "");
}

}  // namespace
}  // namespace orvel::test
