#include "act/site_focused.h"

#include "apps/own_site.h"
#include "ax/readers.h"
#include "observe/warm_up.h"
#include "platform/accessibility.h"
#include "platform/ax_names.h"

namespace orvel {

bool siteFocused(pid_t pid, const ElementRef& window) {
  warmUpApp(pid, window);
  ElementRef app = accessibility().axCreateApplication(pid);
  if (ElementRef focused = axElementAttribute(app, kAXFocusedUIElementAttribute)) {
    bool onOwnSite = false;
    axWebURL(focused, &onOwnSite);
    if (onOwnSite) return true;
  }
  ElementRef focusedWindow = axElementAttribute(app, kAXFocusedWindowAttribute);
  if (focusedWindow && axWindowShowsOrvelSite(focusedWindow)) return true;
  return window && !(focusedWindow == window) && axWindowShowsOrvelSite(window);
}

}  // namespace orvel
