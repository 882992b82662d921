#include "act/keys_entry.h"

#include "act/targeting.h"
#include "ax/readers.h"
#include "input/user_idle.h"
#include "platform/accessibility.h"
#include "platform/ax_names.h"

namespace orvel {

namespace {

constexpr double kTypingPauseWait = 15.0;  // seconds to wait for the user to stop typing in a field

}  // namespace

ElementRef focusedElement(pid_t pid) {
  return axElementAttribute(accessibility().axCreateApplication(pid), kAXFocusedUIElementAttribute);
}

bool waitIfUserInElement(const ActContext& ctx, const ElementRef& element, ErrorValue& err) {
  if (!element) return true;
  pid_t target = eventTarget(ctx);
  if (focusedAppPid() != target || focusedElement(target) != element) return true;
  if (auto reason = waitForIdleUser(kTypingPauseWait)) {
    err = userBusyError(*reason, "The user is typing in that field; try again when they pause");
    return false;
  }
  return true;
}

}  // namespace orvel
