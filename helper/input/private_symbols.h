// The private window-server facilities, reached by name at run time so that the helper runs,
// with fewer routes, wherever a symbol is missing.
#pragma once

#include <array>
#include <string>

#include "platform/system_facts.h"

namespace orvel {

// Slots 0 to 7, each present or absent.
enum SpiSlot {
  kSpiPostEventRecordTo = 0,           // SLPSPostEventRecordTo
  kSpiGetProcessForPID = 1,            // GetProcessForPID
  kSpiMainConnectionID = 2,            // SLSMainConnectionID
  kSpiEnableOcclusionNotifications = 3,  // SLSPackagesEnableWindowOcclusionNotifications
  kSpiCaptureWindowList = 4,           // SLSHWCaptureWindowList
  kSpiEventPostToPid = 5,              // SLEventPostToPid
  kSpiEventSetIntegerValueField = 6,   // SLEventSetIntegerValueField
  kSpiEventSetWindowLocation = 7,      // CGEventSetWindowLocation
};

struct SpiSlots {
  std::array<bool, 8> present{};
  bool has(SpiSlot slot) const { return present[slot]; }
};

// Looks the symbols up on the installed platform: only on macOS 26 and 27, else every slot stays absent.
SpiSlots loadSpi();
// The slots of this process, loaded once on first use.
const SpiSlots& spi();

struct SkyProbe {
  bool tested = false;
  bool focus = false;
  bool click = false;
  bool occlusion = false;
  bool capture = false;
};
SkyProbe skyProbeOf(const SpiSlots& slots, const OSVersion& os);
// What this process found.
SkyProbe skyProbe();

// Whether the window server's own route for posting events to one process exists; resolved once,
// whatever the system version.
bool skylightPost();
// "skylight" or "cg": the route that events posted to one process take.
const char* postToPidKind();

}  // namespace orvel
