// The simulated desktop's keyboard layout: US English on an ANSI keyboard, unless the scene says
// that no usable layout exists.
#include "platform/sim/sim_platform.h"

namespace orvel::sim {

namespace {
struct KeyChars {
  std::uint16_t code;
  char16_t plain;
  char16_t shifted;
};

// What a key-down gives without and with shift (dead keys off). Keys that give no character
// (arrows, function keys, modifiers) are left out.
constexpr KeyChars kUsKeys[] = {
    {0, u'a', u'A'},   {1, u's', u'S'},   {2, u'd', u'D'},   {3, u'f', u'F'},   {4, u'h', u'H'},
    {5, u'g', u'G'},   {6, u'z', u'Z'},   {7, u'x', u'X'},   {8, u'c', u'C'},   {9, u'v', u'V'},
    {11, u'b', u'B'},  {12, u'q', u'Q'},  {13, u'w', u'W'},  {14, u'e', u'E'},  {15, u'r', u'R'},
    {16, u'y', u'Y'},  {17, u't', u'T'},  {18, u'1', u'!'},  {19, u'2', u'@'},  {20, u'3', u'#'},
    {21, u'4', u'$'},  {22, u'6', u'^'},  {23, u'5', u'%'},  {24, u'=', u'+'},  {25, u'9', u'('},
    {26, u'7', u'&'},  {27, u'-', u'_'},  {28, u'8', u'*'},  {29, u'0', u')'},  {30, u']', u'}'},
    {31, u'o', u'O'},  {32, u'u', u'U'},  {33, u'[', u'{'},  {34, u'i', u'I'},  {35, u'p', u'P'},
    {36, u'\r', u'\r'}, {37, u'l', u'L'}, {38, u'j', u'J'},  {39, u'\'', u'"'}, {40, u'k', u'K'},
    {41, u';', u':'},  {42, u'\\', u'|'}, {43, u',', u'<'},  {44, u'/', u'?'},  {45, u'n', u'N'},
    {46, u'm', u'M'},  {47, u'.', u'>'},  {48, u'\t', u'\t'}, {49, u' ', u' '}, {50, u'`', u'~'},
    {51, u'\b', u'\b'}, {53, u'\x1b', u'\x1b'},
    // The keypad: its plus (69) comes before the main row's shifted plus in a search by code.
    {65, u'.', u'.'},  {67, u'*', u'*'},  {69, u'+', u'+'},  {75, u'/', u'/'},  {76, u'\x03', u'\x03'},
    {78, u'-', u'-'},  {81, u'=', u'='},  {82, u'0', u'0'},  {83, u'1', u'1'},  {84, u'2', u'2'},
    {85, u'3', u'3'},  {86, u'4', u'4'},  {87, u'5', u'5'},  {88, u'6', u'6'},  {89, u'7', u'7'},
    {91, u'8', u'8'},  {92, u'9', u'9'},
};
}  // namespace

bool SimPlatform::keyboardLayoutAvailable() {
  return withDesktop([](Desktop& d) { return d.system.keyboardLayout; });
}

std::optional<std::u16string> SimPlatform::keyboardTranslate(std::uint16_t keyCode, bool shift) {
  if (!keyboardLayoutAvailable()) return std::nullopt;
  for (const KeyChars& key : kUsKeys) {
    if (key.code == keyCode) return std::u16string(1, shift ? key.shifted : key.plain);
  }
  return std::u16string();  // a key that types nothing
}

}  // namespace orvel::sim
