// The accessibility interface: elements of other applications, their attributes and actions, and
// observers of their notifications. Attribute, action, role and notification names are in
// ax_names.h.
//
// Contract:
// - Threads: any thread may call; calls on one element are not ordered against calls from
//   another thread.
// - Blocking: every call that asks the element's application (axCopyAttributeValue,
//   axCopyMultipleAttributeValues, axCopyActionNames, axPerformAction, axSetAttributeValue,
//   axIsAttributeSettable, axCopyElementAtPosition, axGetWindow, axObserverAddNotification) may
//   block until the application answers or the messaging timeout of that element runs out
//   (kAXErrorCannotComplete). The timeout set on the system-wide element is the default for
//   every element. Making element references and observers, axGetPid, and attaching an observer
//   to a run loop do not wait for the application.
// - Ownership: every ElementRef a call produces is owned by the caller and released when its
//   last copy goes; the same holds for an AXObserverRef. An observer stops calling back once it
//   is removed from its run loop or released.
// - Coordinates: points and the "AXPosition"/"AXSize" values are global screen points, origin at
//   the top-left corner of the main display, y downwards (the window list uses the same space).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/value.h"

namespace orvel {

using AXError = int;
inline constexpr AXError kAXErrorSuccess = 0;
inline constexpr AXError kAXErrorFailure = -25200;
inline constexpr AXError kAXErrorIllegalArgument = -25201;
inline constexpr AXError kAXErrorInvalidUIElement = -25202;    // the element no longer exists
inline constexpr AXError kAXErrorCannotComplete = -25204;      // the application did not answer in time
inline constexpr AXError kAXErrorAttributeUnsupported = -25205;
inline constexpr AXError kAXErrorActionUnsupported = -25206;
inline constexpr AXError kAXErrorAPIDisabled = -25211;         // this process is not trusted
inline constexpr AXError kAXErrorNoValue = -25212;

// An accessibility observer; its callback runs on the run loop of the thread that added it.
class AXObserver {
 public:
  virtual ~AXObserver() = default;
};
using AXObserverRef = std::shared_ptr<AXObserver>;
using AXObserverCallback = std::function<void(const ElementRef& element, const std::string& notification)>;

class Accessibility {
 public:
  virtual ElementRef axCreateApplication(pid_t pid) = 0;
  virtual ElementRef axCreateSystemWide() = 0;
  // Caps how long later calls on the element wait; on the system-wide element, for all elements.
  virtual AXError axSetMessagingTimeout(const ElementRef& element, float seconds) = 0;
  // Success means `out` was produced; it may still be null or of an unexpected kind.
  virtual AXError axCopyAttributeValue(const ElementRef& element, const std::string& attribute,
                                       Value& out) = 0;
  // One result per attribute, in order; a missing attribute gives an error value in its slot.
  virtual AXError axCopyMultipleAttributeValues(const ElementRef& element,
                                                const std::vector<std::string>& attributes,
                                                std::vector<Value>& out) = 0;
  virtual AXError axCopyActionNames(const ElementRef& element, std::vector<std::string>& out) = 0;
  virtual AXError axPerformAction(const ElementRef& element, const std::string& action) = 0;
  virtual AXError axSetAttributeValue(const ElementRef& element, const std::string& attribute,
                                      const Value& value) = 0;
  virtual AXError axIsAttributeSettable(const ElementRef& element, const std::string& attribute,
                                        bool& settable) = 0;
  // The deepest element at a point (global top-left points), asked of the system-wide element or
  // of one application's element.
  virtual AXError axCopyElementAtPosition(const ElementRef& element, float x, float y, ElementRef& out) = 0;
  virtual AXError axGetPid(const ElementRef& element, pid_t& out) = 0;
  // The private window-number getter; only called when it is present (see
  // Processes::axPrivateWindowGetterPresent).
  virtual AXError axGetWindow(const ElementRef& element, std::uint32_t& windowNumber) = 0;
  // An observer of one application; the callback runs on the run loop it is added to.
  virtual AXError axObserverCreate(pid_t pid, AXObserverCallback callback, AXObserverRef& out) = 0;
  virtual AXError axObserverAddNotification(const AXObserverRef& observer, const ElementRef& element,
                                            const std::string& notification) = 0;
  // Attach or detach the observer's source to the calling thread's run loop.
  virtual void axObserverAddToCurrentRunLoop(const AXObserverRef& observer) = 0;
  virtual void axObserverRemoveFromCurrentRunLoop(const AXObserverRef& observer) = 0;

 protected:
  // The installed platform owns its facilities; nobody deletes one through this interface.
  virtual ~Accessibility() = default;
};

// The installed backend's accessibility interface.
Accessibility& accessibility();

}  // namespace orvel
