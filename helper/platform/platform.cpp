#include "platform/platform.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace orvel {
namespace {
// The installed backend. Never freed at exit: other threads may still be using it while the
// process ends. A test that installs a new one replaces (and frees) the old one between cases.
std::atomic<Platform*> installed{nullptr};
}  // namespace

Platform& platform() {
  Platform* p = installed.load(std::memory_order_acquire);
  if (!p) {
    std::fputs("orvel: no platform installed\n", stderr);
    std::abort();
  }
  return *p;
}

void installPlatform(std::unique_ptr<Platform> backend) {
  Platform* old = installed.exchange(backend.release(), std::memory_order_acq_rel);
  delete old;
}

// Each facility is a base of the installed backend.
SystemFacts& systemFacts() { return platform(); }
Clocks& clocks() { return platform(); }
Processes& processes() { return platform(); }
Accessibility& accessibility() { return platform(); }
WindowServer& windowServer() { return platform(); }
Workspace& workspace() { return platform(); }
Events& events() { return platform(); }
SkyLight& skyLight() { return platform(); }
KeyboardLayout& keyboardLayout() { return platform(); }
Pasteboard& pasteboard() { return platform(); }
ScreenCapture& screenCapture() { return platform(); }
Toolkit& toolkit() { return platform(); }

}  // namespace orvel
