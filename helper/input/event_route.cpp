#include "input/event_route.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "input/private_symbols.h"
#include "platform/clocks.h"
#include "platform/sky_light.h"

namespace orvel {

namespace {
// Written after each device-level post, read by the idle tests; an atomic so that a reader on
// another thread never sees a torn value.
std::atomic<double> lastOwn{0};
}  // namespace

EventSourceState sourceFor(const InputTarget& target) {
  return target.global ? EventSourceState::HIDSystem : EventSourceState::Private;
}

void postEvent(const InputTarget& target, const InputEvent& event) {
  if (target.global) {
    events().cgEventPost(event);
    lastOwn.store(clocks().absoluteTime());
    return;
  }
  if (skylightPost()) {
    skyLight().slEventPostToPid(target.pid, event);
  } else {
    events().cgEventPostToPid(target.pid, event);
  }
}

double lastOwnEvent() { return lastOwn.load(); }

void pauseMs(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

}  // namespace orvel
