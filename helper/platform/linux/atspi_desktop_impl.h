// The AT-SPI desktop's implementation (atspi_desktop.h has the contract). Its work is split by job:
// atspi_desktop.cpp (applications and their connections, timeouts), atspi_reads.cpp (attribute
// reads, actions' names, settable), atspi_acts.cpp (actions, writes, the element at a point),
// atspi_observers.cpp (events to caches and to observers' notifications).
//
// Locks, each guarding only its own members and never held while another of these is taken:
// - appsLock_: the applications by bus name and the bus names by process id.
// - timeoutLock_: the messaging timeouts.
// - observersLock_: the observers.
// Each application has its own connection and cache locks (atspi_app.h, atspi_cache.h).
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/linux/atspi_app.h"
#include "platform/linux/atspi_attributes.h"
#include "platform/linux/atspi_bus.h"
#include "platform/linux/atspi_desktop.h"
#include "platform/linux/atspi_element.h"
#include "platform/linux/atspi_events.h"
#include "platform/linux/x_session.h"

namespace orvel::linux_desktop {

class AtspiObserver;

class AtspiDesktopImpl final : public AtspiDesktop, private AtspiEventSink {
 public:
  AtspiDesktopImpl(XSession& x, std::unique_ptr<AtspiBus> bus);
  ~AtspiDesktopImpl() override;
  // Starts reading the bus's events; false with `error` set when it cannot.
  bool startEvents(std::string& error);

  std::vector<pid_t> applicationPids() override;
  ElementRef createApplication(pid_t pid) override;
  ElementRef createSystemWide() override;
  AXError setMessagingTimeout(const ElementRef& element, float seconds) override;
  AXError copyAttributeValue(const ElementRef& element, const std::string& attribute, Value& out) override;
  AXError copyMultipleAttributeValues(const ElementRef& element, const std::vector<std::string>& attributes,
                                      std::vector<Value>& out) override;
  AXError copyActionNames(const ElementRef& element, std::vector<std::string>& out) override;
  AXError performAction(const ElementRef& element, const std::string& action) override;
  AXError setAttributeValue(const ElementRef& element, const std::string& attribute, const Value& value) override;
  AXError isAttributeSettable(const ElementRef& element, const std::string& attribute, bool& settable) override;
  AXError copyElementAtPosition(const ElementRef& element, float x, float y, ElementRef& out) override;
  AXError getPid(const ElementRef& element, pid_t& out) override;
  AXError observerCreate(pid_t pid, AXObserverCallback callback, AXObserverRef& out) override;
  AXError observerAddNotification(const AXObserverRef& observer, const ElementRef& element,
                                  const std::string& notification) override;
  void observerAddToCurrentRunLoop(const AXObserverRef& observer) override;
  void observerRemoveFromCurrentRunLoop(const AXObserverRef& observer) override;

 private:
  // -- Applications (atspi_desktop.cpp)
  // The application with this bus name, connected on first use; null when it cannot be reached.
  std::shared_ptr<AtspiApp> appNamed(const std::string& busName);
  // The application of a process, asking the registry when it is not known yet; null when the
  // process has nothing on the bus.
  std::shared_ptr<AtspiApp> appOfPid(pid_t pid);
  // The application a handle reads: its own, or (for an application element made before the
  // application registered) the one its process has now.
  std::shared_ptr<AtspiApp> appOf(const AtspiElement& element);
  double patienceFor(const ElementRef& element);
  void forgetApp(const std::string& busName);

  // -- Reads (atspi_reads.cpp)
  // Fetches what `attributes` need and answers them into `out` (one slot each).
  AXError readAttributes(const ElementRef& ref, const std::vector<std::string>& attributes,
                         std::vector<Value>& out, std::vector<AXError>& results);
  AXError readLive(const AtspiElement& element, AtspiApp& app, const std::string& attribute, double patience,
                   Value& out);
  // The application's windows matched with the window list (fetching their frames first).
  AXError windowsOf(AtspiApp& app, double patience, AppWindows& out);
  AXError focusedApplication(Value& out);

  // -- Events (atspi_observers.cpp)
  void onEvent(const AtspiEvent& event) override;
  void onObjectAdded(const std::string& sender, CacheItem item) override;
  void onObjectRemoved(const std::string& sender, const std::string& path) override;
  void onNameGone(const std::string& name) override;
  std::shared_ptr<AtspiApp> knownApp(const std::string& busName);
  void notify(const std::shared_ptr<AtspiApp>& app, const std::string& path, const char* notification);

  XSession& x_;
  std::unique_ptr<AtspiBus> bus_;

  std::mutex appsLock_;  // guards apps_ and pidNames_
  std::unordered_map<std::string, std::shared_ptr<AtspiApp>> apps_;
  std::unordered_map<pid_t, std::string> pidNames_;

  std::mutex timeoutLock_;  // guards the timeouts
  double defaultTimeout_ = 6.0;
  std::unordered_map<ElementRef, double, ElementRefHash> timeouts_;

  std::mutex observersLock_;  // guards observers_
  std::vector<std::weak_ptr<AtspiObserver>> observers_;

  // Last: its thread calls the members above, so it stops first.
  std::unique_ptr<AtspiEvents> events_;
};

}  // namespace orvel::linux_desktop
