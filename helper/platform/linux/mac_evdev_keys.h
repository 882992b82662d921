// Where the logic's virtual key codes (the Mac's, numbered by position on an ANSI keyboard: 0 is
// the key that types "a" on a US layout) sit on a Linux keyboard: the evdev code of the key in the
// same place. The layout then decides what each key types, as it does on the Mac.
//
// Contract: pure table lookup, any thread, never blocks.
#pragma once

#include <cstdint>
#include <optional>

namespace orvel::linux_desktop {

// The evdev code (linux/input-event-codes.h; the X key code is this plus 8) of the key at the
// virtual key's place; nullopt for codes that name no key.
std::optional<std::uint32_t> evdevKeyForVirtualKey(std::uint16_t virtualKey);

}  // namespace orvel::linux_desktop
