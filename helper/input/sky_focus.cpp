// Keyboard focus for a background window, given and taken back with event records.
#include "input/event_route.h"
#include "input/private_symbols.h"
#include "input/sky.h"
#include "input/sky_records.h"

namespace orvel {

bool skyFocusAvailable() {
  const SpiSlots& slots = spi();
  return slots.has(kSpiPostEventRecordTo) && slots.has(kSpiGetProcessForPID);
}

bool skyFocusBegin(pid_t pid, std::uint32_t window) {
  ProcessSerialNumber psn;
  if (window == 0 || !skyFocusAvailable() || !skyProcess(pid, psn)) return false;
  if (!skyPostRecord(psn, SkyRecord::Activate, window)) return false;
  pauseMs(10);
  if (skyPostRecord(psn, SkyRecord::Press, window) && skyPostRecord(psn, SkyRecord::Release, window)) {
    pauseMs(10);
    return true;
  }
  // The application was told it is active: take that back, whatever the window server says.
  skyPostRecord(psn, SkyRecord::Deactivate, window);
  return false;
}

void skyFocusEnd(pid_t pid, std::uint32_t window) {
  ProcessSerialNumber psn;
  if (!skyFocusAvailable() || !skyProcess(pid, psn)) return;
  pauseMs(10);
  skyPostRecord(psn, SkyRecord::Deactivate, window);
  pauseMs(10);
}

}  // namespace orvel
