// Placeholder: the keyboard layout through xkbcommon is being built.
#include "platform/linux/linux_platform.h"
#include "platform/linux/x_session.h"

namespace orvel::linux_desktop {

bool LinuxPlatform::keyboardLayoutAvailable() { return false; }
std::optional<std::u16string> LinuxPlatform::keyboardTranslate(std::uint16_t, bool) { return std::nullopt; }

}  // namespace orvel::linux_desktop
