/*
 * Prepares an application whose accessibility tree is built only on request, once per process id.
 * It turns on manual accessibility on the application element, and enhanced interface too when the
 * application has a lazy web engine. It then reads one window so the tree gets built and pauses
 * before the caller walks it.
 */
#include "observe/warm_up.h"

#include <chrono>
#include <thread>

#include "apps/own_site.h"
#include "ax/readers.h"
#include "input/sky.h"
#include "observe/snapshot_store.h"
#include "platform/accessibility.h"
#include "platform/ax_names.h"
#include "platform/workspace.h"

namespace orvel {

bool warmUpApp(pid_t pid, const ElementRef& window) {
  // The pid check comes first, so firstTimeFor never records ids of 0 or less; firstTimeFor
  // records the pid as it answers, so a second call for the same pid returns false without
  // touching the application.
  if (pid <= 0 || !firstTimeFor(pid)) return false;
  ElementRef app = accessibility().axCreateApplication(pid);
  accessibility().axSetAttributeValue(app, kAXManualAccessibilityAttribute, Value::boolean(true));
  auto running = workspace().runningApplication(pid);
  if (running && appHasLazyWeb(*running)) {
    accessibility().axSetAttributeValue(app, kAXEnhancedUserInterfaceAttribute, Value::boolean(true));
  }
  // Reading the window is what makes such applications build it; the answer itself is not needed.
  ElementRef target = window ? window : axElementAttribute(app, kAXFocusedWindowAttribute);
  if (target) axWindowShowsOrvelSite(target);
  std::this_thread::sleep_for(std::chrono::milliseconds(kWarmUpWaitMs));
  return true;
}

}  // namespace orvel
