// Key combinations such as "cmd+shift+s": the modifier words, the named keys and the search for a
// character's key in the user's keyboard layout.
//
// Contract: any thread; never blocks (the layout is asked through the installed platform, which
// answers at once). Flags are in the platform's event-flag encoding (events.h).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvel {

inline constexpr std::uint64_t kFlagShift = 0x20000;
inline constexpr std::uint64_t kFlagControl = 0x40000;
inline constexpr std::uint64_t kFlagOption = 0x80000;
inline constexpr std::uint64_t kFlagCommand = 0x100000;
inline constexpr std::uint64_t kFlagSecondaryFn = 0x800000;

// The flag of a modifier word ("cmd", "ctrl", "alt", "shift", "fn"), or nullopt.
std::optional<std::uint64_t> modifierFlag(std::string_view word);

// Key names ("enter", "f5", "pageup", ...) → virtual key codes. Built once, then only read.
const std::map<std::string, std::uint16_t, std::less<>>& namedKeys();

// The US ANSI key of a single character, used when the keyboard layout gives no answer. Upper-case
// letters are looked up as their lower-case ones; nothing here needs shift.
std::optional<std::uint16_t> fallbackKeyCode(char16_t character);

// The key and the extra flags (0 or shift) that type `character` in the current layout: keys 0 to
// 127 without modifiers first, then with shift; the fallback table when the layout has no answer.
bool keyForCharacter(char16_t character, std::uint16_t& keyCode, std::uint64_t& extraFlags);

// The text split at every "+", empty pieces kept ("cmd++" gives "cmd", "", "").
std::vector<std::string> splitKeyCombo(const std::string& text);

// Parses "modifier+…+key", case-insensitively. The key is a named key or one UTF-16 character
// ("cmd++" is command with the plus key). False when any part is not understood.
bool parseKeyCombo(const std::string& combo, std::uint16_t& keyCode, std::uint64_t& flags);

// The text lower-cased in ASCII (the only letters the grammar knows), other bytes unchanged.
std::string lowerAscii(std::string_view text);

}  // namespace orvel
