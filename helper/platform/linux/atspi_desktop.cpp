// Placeholder: the AT-SPI desktop is being built.
#include "platform/linux/atspi_desktop.h"

namespace orvel::linux_desktop {

std::unique_ptr<AtspiDesktop> AtspiDesktop::open(XSession&, std::string& error) {
  error = "no accessibility bus: not built yet";
  return nullptr;
}

}  // namespace orvel::linux_desktop
