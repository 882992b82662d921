/*
 * Opens the X session, then the AT-SPI desktop on top of it, returning false at the first failure,
 * and installs a LinuxPlatform owning both.
 */
#include "platform/linux/backend.h"

#include "platform/linux/atspi_desktop.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/x_session.h"

namespace orvel::linux_desktop {

bool installLinuxDesktop(std::string& error) {
  auto x = XSession::open(error);
  if (!x) return false;
  auto atspi = AtspiDesktop::open(*x, error);
  if (!atspi) return false;
  installPlatform(std::make_unique<LinuxPlatform>(std::move(x), std::move(atspi)));
  return true;
}

}  // namespace orvel::linux_desktop
