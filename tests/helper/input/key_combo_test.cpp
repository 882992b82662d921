// Key combinations: modifier words, named keys and the search for a character's key.
#include "input/key_combo.h"

#include <gtest/gtest.h>

#include "support/sim_fixture.h"

namespace orvel::test {
namespace {

constexpr std::uint64_t kCmd = kFlagCommand;
constexpr std::uint64_t kShift = kFlagShift;

TEST(KeyCombo, ParsesModifiersNamedKeysAndCharacters) {
  struct Case {
    const char* combo;
    bool layout;  // the scene has the US keyboard layout
    bool parses;
    std::uint16_t code;
    std::uint64_t flags;
  };
  const Case cases[] = {
      {"cmd+shift+s", true, true, 1, kCmd | kShift},
      {"Cmd+S", true, true, 1, kCmd},  // lower-cased first: no shift for the capital
      {"cmd++", true, true, 69, kCmd},  // the first key that types "+" unshifted: the keypad's
      {"+", true, true, 69, 0},
      {"cmd+", true, false, 0, 0},       // empty key
      {"command+s", true, false, 0, 0},  // not a modifier word
      {"cmd++a", true, false, 0, 0},     // an empty modifier piece
      {"f13", true, false, 0, 0},
      {"enter", true, true, 36, 0},
      {"ENTER", true, true, 36, 0},
      {"ctrl+alt+fn+tab", true, true, 48, kFlagControl | kFlagOption | kFlagSecondaryFn},
      {"cmd+?", true, true, 44, kCmd | kShift},  // only the shifted pass finds it
      {"shift+1", true, true, 18, kShift},
      {"cmd+v", false, true, 9, kCmd},  // no layout: the US table
      {"`", false, true, 50, 0},
      {"cmd+?", false, false, 0, 0},  // the table has no shifted symbols
      {"cmd+\xC3\xA9", true, false, 0, 0},  // é: in neither the layout nor the table
      {"cmd+ab", true, false, 0, 0},
  };
  for (const Case& c : cases) {
    useScene(c.layout ? "{}" : R"({"system": {"keyboardLayout": false}})");
    std::uint16_t code = 0xFFFF;
    std::uint64_t flags = 0xFFFF;
    bool parsed = parseKeyCombo(c.combo, code, flags);
    EXPECT_EQ(parsed, c.parses) << c.combo;
    if (parsed && c.parses) {
      EXPECT_EQ(code, c.code) << c.combo;
      EXPECT_EQ(flags, c.flags) << c.combo;
    }
  }
}

TEST(KeyCombo, EveryNamedKeyParsesToItsCode) {
  useScene("{}");
  EXPECT_EQ(namedKeys().size(), 26u);
  EXPECT_EQ(namedKeys().count("return"), 0u);
  EXPECT_EQ(namedKeys().count("delete"), 0u);
  for (const auto& [name, expected] : namedKeys()) {
    std::uint16_t code = 0;
    std::uint64_t flags = 1;
    ASSERT_TRUE(parseKeyCombo("shift+" + name, code, flags)) << name;
    EXPECT_EQ(code, expected) << name;
    EXPECT_EQ(flags, kShift) << name;
  }
}

TEST(KeyCombo, TheFallbackTableAgreesWithTheUsLayout) {
  // Every character of the table is found by the layout search at the same key, without shift.
  useScene("{}");
  const std::u16string characters = u"asdfhgzxcvbqweryt123465=97-80]ou[ipljk';\\,/nm.`";
  for (char16_t ch : characters) {
    auto fallback = fallbackKeyCode(ch);
    ASSERT_TRUE(fallback) << static_cast<int>(ch);
    std::uint16_t code = 0;
    std::uint64_t extra = 1;
    ASSERT_TRUE(keyForCharacter(ch, code, extra));
    EXPECT_EQ(code, *fallback) << static_cast<int>(ch);
    EXPECT_EQ(extra, 0u);
  }
  EXPECT_EQ(fallbackKeyCode(u'Q'), fallbackKeyCode(u'q'));
  EXPECT_FALSE(fallbackKeyCode(u'?'));
}

}  // namespace
}  // namespace orvel::test
