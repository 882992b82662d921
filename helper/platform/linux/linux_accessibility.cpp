// The accessibility facility of the Linux desktop: every call goes to the AT-SPI desktop. There
// is no private window-number getter here, so axGetWindow is never called (the logic matches an
// element's window by pid, frame and title instead).
#include "platform/linux/atspi_desktop.h"
#include "platform/linux/linux_platform.h"

namespace orvel::linux_desktop {

// Every ax call here hands its arguments unchanged to the AT-SPI desktop held in atspi_ and
// returns that call's result as is, so atspi_ must be non-null from construction on.
ElementRef LinuxPlatform::axCreateApplication(pid_t pid) { return atspi_->createApplication(pid); }
ElementRef LinuxPlatform::axCreateSystemWide() { return atspi_->createSystemWide(); }
// The timeout goes through as given; no range check or conversion of the seconds happens in this
// backend.
AXError LinuxPlatform::axSetMessagingTimeout(const ElementRef& element, float seconds) {
  return atspi_->setMessagingTimeout(element, seconds);
}
AXError LinuxPlatform::axCopyAttributeValue(const ElementRef& element, const std::string& attribute, Value& out) {
  return atspi_->copyAttributeValue(element, attribute, out);
}
AXError LinuxPlatform::axCopyMultipleAttributeValues(const ElementRef& element,
                                                     const std::vector<std::string>& attributes,
                                                     std::vector<Value>& out) {
  return atspi_->copyMultipleAttributeValues(element, attributes, out);
}
AXError LinuxPlatform::axCopyActionNames(const ElementRef& element, std::vector<std::string>& out) {
  return atspi_->copyActionNames(element, out);
}
AXError LinuxPlatform::axPerformAction(const ElementRef& element, const std::string& action) {
  return atspi_->performAction(element, action);
}
AXError LinuxPlatform::axSetAttributeValue(const ElementRef& element, const std::string& attribute,
                                           const Value& value) {
  return atspi_->setAttributeValue(element, attribute, value);
}
AXError LinuxPlatform::axIsAttributeSettable(const ElementRef& element, const std::string& attribute,
                                             bool& settable) {
  return atspi_->isAttributeSettable(element, attribute, settable);
}
// x and y are handed on in the caller's own coordinates, with no conversion or scaling here.
AXError LinuxPlatform::axCopyElementAtPosition(const ElementRef& element, float x, float y, ElementRef& out) {
  return atspi_->copyElementAtPosition(element, x, y, out);
}
AXError LinuxPlatform::axGetPid(const ElementRef& element, pid_t& out) { return atspi_->getPid(element, out); }
// Fails at once without writing windowNumber, so a caller must check the error before reading it;
// axPrivateWindowGetterPresent answers false, which keeps the logic from asking here.
AXError LinuxPlatform::axGetWindow(const ElementRef&, std::uint32_t&) { return kAXErrorFailure; }
AXError LinuxPlatform::axObserverCreate(pid_t pid, AXObserverCallback callback, AXObserverRef& out) {
  // The callback is moved into the AT-SPI desktop, so this backend keeps no copy of it after the
  // call.
  return atspi_->observerCreate(pid, std::move(callback), out);
}
AXError LinuxPlatform::axObserverAddNotification(const AXObserverRef& observer, const ElementRef& element,
                                                 const std::string& notification) {
  return atspi_->observerAddNotification(observer, element, notification);
}
// Adding to and removing from the run loop both return nothing, so any failure inside the AT-SPI
// desktop cannot be reported back through these two calls.
void LinuxPlatform::axObserverAddToCurrentRunLoop(const AXObserverRef& observer) {
  atspi_->observerAddToCurrentRunLoop(observer);
}
void LinuxPlatform::axObserverRemoveFromCurrentRunLoop(const AXObserverRef& observer) {
  atspi_->observerRemoveFromCurrentRunLoop(observer);
}

}  // namespace orvel::linux_desktop
