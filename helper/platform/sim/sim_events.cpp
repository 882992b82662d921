// The simulated desktop's event posting: the three routes by which events reach the desktop, each
// recorded and then acted on as applications would; and the pointer.
#include "platform/sim/sim_platform.h"

namespace orvel::sim {

void SimPlatform::cgEventPost(const InputEvent& event) {
  double now = absoluteTime();
  InputEffects effects;
  {
    std::lock_guard<std::mutex> lock(simLock_);
    record({PostedEvent::Route::HIDTap, 0, event, 0, 0, {}});
    desktop_.system.lastInputTime = now;  // device-level events count as input
    if (event.type == EventType::MouseMoved || event.type == EventType::LeftMouseDown ||
        event.type == EventType::LeftMouseUp || event.type == EventType::LeftMouseDragged ||
        event.type == EventType::RightMouseDown || event.type == EventType::RightMouseUp) {
      pointer_ = event.location;
    }
    deliverInput(posted_.back(), effects);
  }
  finish(effects);
}

void SimPlatform::cgEventPostToPid(pid_t pid, const InputEvent& event) {
  InputEffects effects;
  {
    std::lock_guard<std::mutex> lock(simLock_);
    record({PostedEvent::Route::ToPid, pid, event, 0, 0, {}});
    deliverInput(posted_.back(), effects);
  }
  finish(effects);
}

void SimPlatform::slEventPostToPid(pid_t pid, const InputEvent& event) {
  InputEffects effects;
  {
    std::lock_guard<std::mutex> lock(simLock_);
    record({PostedEvent::Route::SkyLightToPid, pid, event, 0, 0, {}});
    deliverInput(posted_.back(), effects);
  }
  finish(effects);
}

Point SimPlatform::cgPointerLocation() { return withDesktop([this](Desktop&) { return pointer_; }); }
void SimPlatform::cgWarpMouseCursorPosition(Point point) {
  withDesktop([&](Desktop&) { pointer_ = point; });
}
void SimPlatform::cgAssociateMouseAndMouseCursorPosition(bool) {}

}  // namespace orvel::sim
