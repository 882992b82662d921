/*
 * Builds the backend from an owned X session and AT-SPI desktop, and reads the desktop entries
 * lazily, only once.
 */
#include "platform/linux/linux_platform.h"

#include "platform/linux/atspi_desktop.h"
#include "platform/linux/desktop_entries.h"
#include "platform/linux/x_session.h"

namespace orvel::linux_desktop {

LinuxPlatform::LinuxPlatform(std::unique_ptr<XSession> x, std::unique_ptr<AtspiDesktop> atspi)
    : x_(std::move(x)), atspi_(std::move(atspi)) {}
LinuxPlatform::~LinuxPlatform() = default;

const DesktopEntries& LinuxPlatform::desktopEntries() {
  // call_once makes concurrent first callers wait for the one read; later calls return the same
  // entries without a lock.
  std::call_once(entriesOnce_, [this] { entries_ = std::make_unique<DesktopEntries>(DesktopEntries::read()); });
  return *entries_;
}

}  // namespace orvel::linux_desktop
