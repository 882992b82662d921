// A stand-in for focusedAppPid while the acting code that defines it (act/targeting.cpp) is not
// linked yet: the same answer, from the system-wide element's focused application, else the
// workspace's frontmost application. Weak, so the real definition replaces it as soon as the
// tests link it; delete this file then.
#include "act/targeting.h"
#include "platform/accessibility.h"
#include "platform/ax_names.h"
#include "platform/workspace.h"

namespace orvel {

__attribute__((weak)) pid_t focusedAppPid() {
  Value focused;
  if (accessibility().axCopyAttributeValue(accessibility().axCreateSystemWide(), kAXFocusedApplicationAttribute,
                                           focused) == kAXErrorSuccess) {
    if (const ElementRef* app = focused.asElement()) {
      pid_t pid = 0;
      if (accessibility().axGetPid(*app, pid) == kAXErrorSuccess && pid != 0) return pid;
    }
  }
  std::optional<RunningApp> front = workspace().frontmostApplication();
  return front ? front->pid : 0;
}

}  // namespace orvel
