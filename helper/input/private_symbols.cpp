#include "input/private_symbols.h"

#include "platform/process_state.h"
#include "platform/processes.h"

namespace orvel {
namespace {
constexpr const char* kSkyLight = "/System/Library/PrivateFrameworks/SkyLight.framework/SkyLight";
constexpr const char* kApplicationServices =
    "/System/Library/Frameworks/ApplicationServices.framework/ApplicationServices";

constexpr std::array<const char*, 8> kSymbols = {
    "SLPSPostEventRecordTo",
    "GetProcessForPID",
    "SLSMainConnectionID",
    "SLSPackagesEnableWindowOcclusionNotifications",
    "SLSHWCaptureWindowList",
    "SLEventPostToPid",
    "SLEventSetIntegerValueField",
    "CGEventSetWindowLocation",
};

bool testedSystem(const OSVersion& os) { return os.major == 26 || os.major == 27; }

// Looked up once per process state (platform/process_state.h), then only read.
struct LoadedSpi {
  SpiSlots slots = loadSpi();
};
struct SkylightPostRoute {
  bool present = processes().libraryOpen(kSkyLight) && processes().librarySymbol(kSkyLight, "SLEventPostToPid");
};
}  // namespace

SpiSlots loadSpi() {
  SpiSlots slots;
  if (!testedSystem(systemFacts().osVersion())) return slots;
  Processes& libraries = processes();
  if (libraries.libraryOpen(kSkyLight)) {
    for (int slot : {0, 2, 3, 4, 5, 6, 7}) slots.present[slot] = libraries.librarySymbol(kSkyLight, kSymbols[slot]);
  }
  if (libraries.libraryOpen(kApplicationServices)) {
    slots.present[kSpiGetProcessForPID] = libraries.librarySymbol(kApplicationServices, kSymbols[kSpiGetProcessForPID]);
  }
  return slots;
}

const SpiSlots& spi() { return processState().part<LoadedSpi>().slots; }

SkyProbe skyProbeOf(const SpiSlots& s, const OSVersion& os) {
  SkyProbe p;
  p.tested = testedSystem(os);
  p.focus = s.has(kSpiPostEventRecordTo) && s.has(kSpiGetProcessForPID);
  p.click = p.focus && s.has(kSpiEventPostToPid) && s.has(kSpiEventSetIntegerValueField) &&
            s.has(kSpiEventSetWindowLocation);
  p.occlusion = s.has(kSpiMainConnectionID) && s.has(kSpiEnableOcclusionNotifications);
  p.capture = s.has(kSpiMainConnectionID) && s.has(kSpiCaptureWindowList);
  return p;
}

SkyProbe skyProbe() { return skyProbeOf(spi(), systemFacts().osVersion()); }

bool skylightPost() { return processState().part<SkylightPostRoute>().present; }

const char* postToPidKind() { return skylightPost() ? "skylight" : "cg"; }

}  // namespace orvel
