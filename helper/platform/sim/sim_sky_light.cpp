// The simulated desktop's private window-server calls: records posted to a process, and switching
// a window's occlusion notifications, each kept in a record the tests and the control channel read.
#include "platform/sim/sim_platform.h"

namespace orvel::sim {

// What the window server answers for a record it does not deliver (any status but 0 is a failure).
constexpr int kRecordRefused = -50;

// The serial number carries the pid in its low word, so a record can name its target process.
int SimPlatform::getProcessForPID(pid_t pid, ProcessSerialNumber& out) {
  if (!processExists(pid)) return kAEProcessNotFound;
  out = ProcessSerialNumber{0, static_cast<std::uint32_t>(pid)};
  return 0;
}

int SimPlatform::slpsPostEventRecordTo(const ProcessSerialNumber& psn, const std::uint8_t* record248) {
  auto pid = static_cast<pid_t>(psn.low);
  // A serial number of a process that has ended reaches nobody.
  if (psn.high != 0 || !processExists(pid)) return kAEProcessNotFound;
  PostedRecord posted{pid, {}, mediaTime()};
  std::copy(record248, record248 + posted.bytes.size(), posted.bytes.begin());
  std::lock_guard<std::mutex> lock(simLock_);
  const SimApp* app = desktop_.app(pid);
  if (app && app->refusedRecords.count(posted.bytes[8])) return kRecordRefused;
  keepLatest(records_, std::move(posted));
  return 0;
}

int SimPlatform::slsMainConnectionID() { return 1; }

int SimPlatform::slsPackagesEnableWindowOcclusionNotifications(int, std::uint32_t window, bool enable,
                                                               bool* previous) {
  double now = mediaTime();
  std::lock_guard<std::mutex> lock(simLock_);
  SimWindow* w = desktop_.window(window);
  if (!w) return -1;
  if (previous) *previous = w->occlusionNotifications;
  keepLatest(switches_, OcclusionSwitch{window, enable, w->occlusionNotifications, now});
  w->occlusionNotifications = enable;
  return 0;
}

}  // namespace orvel::sim
