// The user's current keyboard layout: which characters a virtual key gives.
//
// Contract: any thread; never blocks. A system without a usable layout says so with
// keyboardLayoutAvailable() == false, and then every translation is nullopt.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orvel {

class KeyboardLayout {
 public:
  virtual bool keyboardLayoutAvailable() = 0;
  // The characters a key-down of this virtual key gives (no dead keys), or nullopt.
  virtual std::optional<std::u16string> keyboardTranslate(std::uint16_t keyCode, bool shift) = 0;

 protected:
  // The installed platform owns its facilities; nobody deletes one through this interface.
  virtual ~KeyboardLayout() = default;
};

// The installed backend's keyboard layout.
KeyboardLayout& keyboardLayout();

}  // namespace orvel
