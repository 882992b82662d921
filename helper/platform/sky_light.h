// The private window-server framework: focusing and posting to background processes, window
// occlusion notifications and window capture. Every call here stands for a symbol looked up by
// name at run time (see Processes::librarySymbol); callers first check that the symbol is
// present, and a backend never answers for a symbol it does not have.
//
// Contract: any thread; calls go to the window server and do not wait for the target
// application. Status results are the system's (0 for success). Captured bitmaps are owned by
// the caller. Event locations follow events.h.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <vector>

#include "platform/bitmap.h"
#include "platform/events.h"

namespace orvel {

// The eight-byte serial number that identifies a process to the window server.
struct ProcessSerialNumber {
  std::uint32_t high = 0;
  std::uint32_t low = 0;
};

class SkyLight {
 public:
  // kAEProcessNotFound (system_facts.h) when there is no such process.
  virtual int getProcessForPID(pid_t pid, ProcessSerialNumber& out) = 0;
  // Posts a 248-byte event record (the caller's buffer, read during the call) to the process.
  virtual int slpsPostEventRecordTo(const ProcessSerialNumber& psn, const std::uint8_t* record248) = 0;
  virtual int slsMainConnectionID() = 0;
  // Switches a window's occlusion notifications; `previous`, when given, gets the former setting.
  virtual int slsPackagesEnableWindowOcclusionNotifications(int connection, std::uint32_t window,
                                                            bool enable, bool* previous) = 0;
  virtual std::vector<Bitmap> slsHWCaptureWindowList(int connection, const std::vector<std::uint32_t>& windows,
                                                     std::uint32_t options) = 0;
  virtual void slEventPostToPid(pid_t pid, const InputEvent& event) = 0;

 protected:
  // The installed platform owns its facilities; nobody deletes one through this interface.
  virtual ~SkyLight() = default;
};

// The installed backend's private window-server calls.
SkyLight& skyLight();

}  // namespace orvel
