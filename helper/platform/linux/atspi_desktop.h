// The applications on the accessibility bus (AT-SPI over D-Bus), read for the accessibility
// facility: each application's tree is read in bulk into a per-application cache (the cache
// interface's GetItems, GetChildren for the structure, pipelined calls for extents, actions, text
// and values), kept true with the bus's events, and the facility's reads are answered from it.
// Each application is spoken to over one long-lived direct connection.
//
// Contract:
// - Threads: any thread. The locks are named and documented in atspi_desktop.cpp.
// - Blocking: a read of an element whose application's cache is filled answers at once; otherwise
//   it waits for the application, at most the element's messaging timeout (then
//   kAXErrorCannotComplete). Discovery of applications waits for the bus's registry only.
// - Ownership: element handles and observers are shared; the caller owns what it gets.
// - Coordinates: global screen points (root-window pixels), as accessibility.h says.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/accessibility.h"

namespace orvel::linux_desktop {

class XSession;

class AtspiDesktop {
 public:
  // Connects to the session's accessibility bus and turns accessibility on; nullptr with `error`
  // set ("no accessibility bus: ...") when it cannot. `x` outlives the desktop: windows' frames
  // are matched against the window manager's (pid, frame or client area, title), so that a
  // window element's frame is its window's frame with the decorations, whoever draws them.
  static std::unique_ptr<AtspiDesktop> open(XSession& x, std::string& error);
  virtual ~AtspiDesktop() = default;

  // The process ids of the applications registered on the bus.
  virtual std::vector<pid_t> applicationPids() = 0;

  // The accessibility facility's calls, with the facility's meaning (accessibility.h).
  virtual ElementRef createApplication(pid_t pid) = 0;
  virtual ElementRef createSystemWide() = 0;
  virtual AXError setMessagingTimeout(const ElementRef& element, float seconds) = 0;
  virtual AXError copyAttributeValue(const ElementRef& element, const std::string& attribute, Value& out) = 0;
  virtual AXError copyMultipleAttributeValues(const ElementRef& element, const std::vector<std::string>& attributes,
                                              std::vector<Value>& out) = 0;
  virtual AXError copyActionNames(const ElementRef& element, std::vector<std::string>& out) = 0;
  virtual AXError performAction(const ElementRef& element, const std::string& action) = 0;
  virtual AXError setAttributeValue(const ElementRef& element, const std::string& attribute, const Value& value) = 0;
  virtual AXError isAttributeSettable(const ElementRef& element, const std::string& attribute, bool& settable) = 0;
  virtual AXError copyElementAtPosition(const ElementRef& element, float x, float y, ElementRef& out) = 0;
  virtual AXError getPid(const ElementRef& element, pid_t& out) = 0;
  virtual AXError observerCreate(pid_t pid, AXObserverCallback callback, AXObserverRef& out) = 0;
  virtual AXError observerAddNotification(const AXObserverRef& observer, const ElementRef& element,
                                          const std::string& notification) = 0;
  virtual void observerAddToCurrentRunLoop(const AXObserverRef& observer) = 0;
  virtual void observerRemoveFromCurrentRunLoop(const AXObserverRef& observer) = 0;
};

}  // namespace orvel::linux_desktop
