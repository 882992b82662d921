// The keyboard layout of the Linux desktop: the X server's keymap of the core keyboard through
// xkbcommon, asked about the key in the virtual key's place (mac_evdev_keys.h).
#include "platform/linux/linux_platform.h"
#include "platform/linux/mac_evdev_keys.h"
#include "platform/linux/x_session.h"

namespace orvel::linux_desktop {

bool LinuxPlatform::keyboardLayoutAvailable() { return x_->keyboardAvailable(); }

// A key that types nothing (an arrow, a modifier, a code that names no key) gives an empty text,
// as the layout's translation does on the Mac.
std::optional<std::u16string> LinuxPlatform::keyboardTranslate(std::uint16_t keyCode, bool shift) {
  if (!x_->keyboardAvailable()) return std::nullopt;
  auto evdev = evdevKeyForVirtualKey(keyCode);
  if (!evdev) return std::u16string();
  return x_->keyText(*evdev, shift).value_or(std::u16string());
}

}  // namespace orvel::linux_desktop
