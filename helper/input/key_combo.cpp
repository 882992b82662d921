#include "input/key_combo.h"

#include "platform/utf16.h"
#include "platform/keyboard_layout.h"

namespace orvel {

namespace {

// The first key of 0 to 127 whose key-down gives exactly this one character.
std::optional<std::uint16_t> searchLayout(char16_t character, bool shift) {
  for (std::uint16_t code = 0; code < 128; ++code) {
    auto typed = keyboardLayout().keyboardTranslate(code, shift);
    if (typed && typed->size() == 1 && (*typed)[0] == character) return code;
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::string> splitKeyCombo(const std::string& text) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    std::size_t plus = text.find('+', start);
    pieces.push_back(text.substr(start, plus == std::string::npos ? std::string::npos : plus - start));
    if (plus == std::string::npos) return pieces;
    start = plus + 1;
  }
}

std::string lowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::optional<std::uint64_t> modifierFlag(std::string_view word) {
  if (word == "cmd") return kFlagCommand;
  if (word == "ctrl") return kFlagControl;
  if (word == "alt") return kFlagOption;
  if (word == "shift") return kFlagShift;
  if (word == "fn") return kFlagSecondaryFn;
  return std::nullopt;
}

const std::map<std::string, std::uint16_t, std::less<>>& namedKeys() {
  // Immutable after its thread-safe construction; "enter" is the main Return key, not the keypad's.
  static const std::map<std::string, std::uint16_t, std::less<>> keys = {
      {"backspace", 51}, {"tab", 48},    {"enter", 36},  {"esc", 53},      {"space", 49},     {"forwarddelete", 117},
      {"left", 123},     {"right", 124}, {"down", 125},  {"up", 126},      {"f1", 122},       {"f2", 120},
      {"f3", 99},        {"f4", 118},    {"f5", 96},     {"f6", 97},       {"f7", 98},        {"f8", 100},
      {"f9", 101},       {"f10", 109},   {"f11", 103},   {"f12", 111},     {"home", 115},     {"end", 119},
      {"pageup", 116},   {"pagedown", 121},
  };
  return keys;
}

std::optional<std::uint16_t> fallbackKeyCode(char16_t character) {
  if (character >= u'A' && character <= u'Z') character = static_cast<char16_t>(character - u'A' + u'a');
  // US ANSI positions; codes 10 and 36 type no character here.
  static constexpr struct {
    char16_t character;
    std::uint16_t code;
  } kTable[] = {
      {u'a', 0},  {u's', 1},  {u'd', 2},  {u'f', 3},  {u'h', 4},  {u'g', 5},  {u'z', 6},  {u'x', 7},
      {u'c', 8},  {u'v', 9},  {u'b', 11}, {u'q', 12}, {u'w', 13}, {u'e', 14}, {u'r', 15}, {u'y', 16},
      {u't', 17}, {u'1', 18}, {u'2', 19}, {u'3', 20}, {u'4', 21}, {u'6', 22}, {u'5', 23}, {u'=', 24},
      {u'9', 25}, {u'7', 26}, {u'-', 27}, {u'8', 28}, {u'0', 29}, {u']', 30}, {u'o', 31}, {u'u', 32},
      {u'[', 33}, {u'i', 34}, {u'p', 35}, {u'l', 37}, {u'j', 38}, {u'\'', 39}, {u'k', 40}, {u';', 41},
      {u'\\', 42}, {u',', 43}, {u'/', 44}, {u'n', 45}, {u'm', 46}, {u'.', 47}, {u'`', 50},
  };
  for (const auto& entry : kTable) {
    if (entry.character == character) return entry.code;
  }
  return std::nullopt;
}

bool keyForCharacter(char16_t character, std::uint16_t& keyCode, std::uint64_t& extraFlags) {
  extraFlags = 0;
  if (keyboardLayout().keyboardLayoutAvailable()) {
    if (auto code = searchLayout(character, false)) {
      keyCode = *code;
      return true;
    }
    if (auto code = searchLayout(character, true)) {
      keyCode = *code;
      extraFlags = kFlagShift;
      return true;
    }
  }
  auto code = fallbackKeyCode(character);
  if (!code) return false;
  keyCode = *code;
  return true;
}

bool parseKeyCombo(const std::string& combo, std::uint16_t& keyCode, std::uint64_t& flags) {
  std::string text = lowerAscii(combo);
  std::vector<std::string> pieces = splitKeyCombo(text);
  bool plusKey = text == "+" || (text.size() >= 2 && text.compare(text.size() - 2, 2, "++") == 0);
  std::string key = plusKey ? "+" : pieces.back();
  // "cmd++" splits into "cmd", "", "": the last two pieces are the plus key.
  std::size_t modifierCount = plusKey ? (pieces.size() >= 2 ? pieces.size() - 2 : 0) : pieces.size() - 1;
  std::uint64_t parsed = 0;
  for (std::size_t i = 0; i < modifierCount; ++i) {
    auto flag = modifierFlag(pieces[i]);
    if (!flag) return false;
    parsed |= *flag;
  }
  auto named = namedKeys().find(key);
  if (named != namedKeys().end()) {
    keyCode = named->second;
    flags = parsed;
    return true;
  }
  std::u16string units = toUtf16(key);
  if (units.size() != 1) return false;
  std::uint16_t code = 0;
  std::uint64_t extra = 0;
  if (!keyForCharacter(units[0], code, extra)) return false;
  keyCode = code;
  flags = parsed | extra;
  return true;
}

}  // namespace orvel
