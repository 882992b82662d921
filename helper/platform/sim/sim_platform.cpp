// The simulated platform object: its desktop, its timer thread, and the records of what was posted to
// it. Each facility it answers has a file of its own (sim_system_facts.cpp, sim_processes.cpp,
// sim_window_server.cpp, sim_events.cpp, sim_sky_light.cpp, sim_workspace.cpp, sim_pasteboard.cpp,
// sim_accessibility.cpp, sim_capture.cpp, sim_panels.cpp).
#include "platform/sim/sim_platform.h"

namespace orvel::sim {

namespace {
template <typename Entry>
std::vector<Entry> take(std::deque<Entry>& log) {
  std::vector<Entry> taken(log.begin(), log.end());
  log.clear();
  return taken;
}
}  // namespace

SimPlatform::SimPlatform(Desktop desktop) : desktop_(std::move(desktop)) {}
SimPlatform::~SimPlatform() {
  std::thread timer;
  {
    std::lock_guard<std::mutex> lock(timerLock_);
    stopping_ = true;
    timer = std::move(timer_);
  }
  timerWake_.notify_all();
  if (timer.joinable()) timer.join();
}

std::vector<PostedEvent> SimPlatform::postedEvents() {
  std::lock_guard<std::mutex> lock(simLock_);
  return {posted_.begin(), posted_.end()};
}

std::vector<PostedEvent> SimPlatform::takePostedEvents() {
  std::lock_guard<std::mutex> lock(simLock_);
  return take(posted_);
}

std::vector<PostedRecord> SimPlatform::postedRecords() {
  std::lock_guard<std::mutex> lock(simLock_);
  return {records_.begin(), records_.end()};
}
std::vector<PostedRecord> SimPlatform::takePostedRecords() {
  std::lock_guard<std::mutex> lock(simLock_);
  return take(records_);
}
std::vector<OcclusionSwitch> SimPlatform::occlusionSwitches() {
  std::lock_guard<std::mutex> lock(simLock_);
  return {switches_.begin(), switches_.end()};
}
std::vector<OcclusionSwitch> SimPlatform::takeOcclusionSwitches() {
  std::lock_guard<std::mutex> lock(simLock_);
  return take(switches_);
}
std::optional<bool> SimPlatform::occlusionNotifications(std::uint32_t window) {
  std::lock_guard<std::mutex> lock(simLock_);
  const SimWindow* w = desktop_.window(window);
  if (!w) return std::nullopt;
  return w->occlusionNotifications;
}

void SimPlatform::record(PostedEvent event) {
  event.time = mediaTime();
  keepLatest(posted_, std::move(event));
}

}  // namespace orvel::sim
