// The simulated desktop's US keyboard layout as a table. Pure function; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orvel::sim {

// What a key-down of the key types on a US ANSI keyboard (dead keys off): one character, or an
// empty string for a key that types nothing.
std::u16string usLayoutTranslate(std::uint16_t keyCode, bool shift);

}  // namespace orvel::sim
