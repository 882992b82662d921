#include "verify/change_watch.h"

#include <cstdio>

#include "act/targeting.h"
#include "ax/readers.h"
#include "platform/ax_names.h"

namespace orvel {

namespace {

// What the watch counts: everything an application announces when its focus, a value, a title, a
// selection, its elements, its layout, its windows or its menus change.
constexpr const char* kWatchedNotifications[] = {
    kAXValueChangedNotification,
    kAXTitleChangedNotification,
    kAXFocusedUIElementChangedNotification,
    kAXSelectedChildrenChangedNotification,
    kAXSelectedTextChangedNotification,
    kAXUIElementDestroyedNotification,
    kAXCreatedNotification,
    kAXLayoutChangedNotification,
    kAXWindowCreatedNotification,
    kAXMenuOpenedNotification,
};

// Called on the thread that runs the watch's event loop, which is the watch's own thread.
void onNotification(Watch& watch) { ++watch.notifications; }

bool isSecure(const ElementRef& element) {
  std::optional<std::string> role = axRole(element);
  if (role && *role == kAXSecureTextFieldRole) return true;
  Value subrole = axAttribute(element, kAXSubroleAttribute);
  const std::string* text = subrole.asString();
  return text && *text == kAXSecureTextFieldSubrole;
}

void startCounting(Watch& watch) {
  Accessibility& ax = accessibility();
  Watch* counted = &watch;  // a Watch is not moved once begun (change_watch.h)
  AXObserverRef observer;
  if (ax.axObserverCreate(
          watch.pid, [counted](const ElementRef&, const std::string&) { onNotification(*counted); }, observer) !=
          kAXErrorSuccess ||
      !observer) {
    return;  // the watch works with fingerprints alone
  }
  for (const char* name : kWatchedNotifications) {
    ax.axObserverAddNotification(observer, watch.app, name);  // one that fails is left out
  }
  ax.axObserverAddToCurrentRunLoop(observer);
  watch.observer = std::move(observer);
}

}  // namespace

Watch::~Watch() { watchEnd(*this); }

void watchBegin(Watch& watch, pid_t pid, const ElementRef& target) {
  watchEnd(watch);
  watch.pid = pid;
  watch.app = accessibility().axCreateApplication(pid);
  accessibility().axSetMessagingTimeout(watch.app, static_cast<float>(kWatchAppTimeout));
  watch.target = target;

  ElementRef focused = axElementAttribute(watch.app, kAXFocusedUIElementAttribute);
  const ElementRef& w = target ? target : focused;
  if (w) {
    watch.secure = isSecure(w);
    if (!watch.secure) watch.valueBefore = axValueText(w);
    watch.watched = w;
  }
  watch.wasFocusedApp = focusedAppPid() == pid;
  watch.fingerprint = fingerprint(watch);
  watch.positionBefore = positionOf(watch.target);
  startCounting(watch);
}

std::optional<std::string> positionOf(const ElementRef& element) {
  if (!element) return std::nullopt;
  Value position;
  AXError result = accessibility().axCopyAttributeValue(element, kAXPositionAttribute, position);
  if (result == kAXErrorInvalidUIElement) return std::string("gone");
  if (result != kAXErrorSuccess) return std::nullopt;
  const Point* point = position.asPoint();
  if (!point) return std::nullopt;
  char text[64];
  std::snprintf(text, sizeof text, "%.0f,%.0f", point->x, point->y);
  return std::string(text);
}

void watchEnd(Watch& watch) {
  if (watch.observer) {
    accessibility().axObserverRemoveFromCurrentRunLoop(watch.observer);
    watch.observer.reset();
  }
  watch.target = ElementRef();
  watch.watched = ElementRef();
  watch.app = ElementRef();
  watch.pid = 0;
  watch.fingerprint.reset();
  watch.valueBefore.reset();
  watch.positionBefore.reset();
  watch.notifications = 0;
  watch.secure = false;
  watch.wasFocusedApp = false;
}

}  // namespace orvel
