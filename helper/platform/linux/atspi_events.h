// The accessibility bus's events, read on a thread of their own: the objects the applications
// add and remove (the cache interface's signals), their object, window and focus events, and
// applications leaving the bus. They keep the caches true and become observers' notifications.
//
// Contract:
// - Threads: start() makes the reader thread; every sink call runs on it, one at a time. The
//   sink must not block for long (other applications' events wait behind it).
// - Blocking: start() registers the events with the registry (a round trip); the destructor
//   stops the thread and waits for it.
// - Ownership: the sink outlives this object.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "platform/linux/atspi_cache.h"
#include "platform/linux/dbus_batch.h"

namespace orvel::linux_desktop {

// One object, window or focus event: interface "org.a11y.atspi.Event.Object" (or .Window,
// .Focus, .Document), member such as "StateChanged", detail such as "focused".
struct AtspiEvent {
  std::string sender;   // the application's bus name
  std::string path;     // the object
  std::string kind;     // the interface's last part: "Object", "Window", "Focus", "Document"
  std::string member;
  std::string detail;
  int detail1 = 0;
  int detail2 = 0;
  std::string text;     // the event's data when it is a text (a new name, an inserted text)
  std::string object;   // the event's data when it is an object on the same bus (a child added)
};

class AtspiEventSink {
 public:
  virtual void onEvent(const AtspiEvent& event) = 0;
  virtual void onObjectAdded(const std::string& sender, CacheItem item) = 0;
  virtual void onObjectRemoved(const std::string& sender, const std::string& path) = 0;
  virtual void onNameGone(const std::string& name) = 0;

 protected:
  ~AtspiEventSink() = default;
};

class AtspiEvents {
 public:
  // nullptr with `error` set when the bus cannot be reached.
  static std::unique_ptr<AtspiEvents> start(const std::string& address, AtspiEventSink& sink, std::string& error);
  ~AtspiEvents();

 private:
  AtspiEvents(SdBusPtr bus, int wakeFd);
  void loop();

  SdBusPtr bus_;  // used by the reader thread only, once it runs; its matches call the sink
  int wakeFd_ = -1;  // written by the destructor to stop the thread
  std::thread reader_;
};

}  // namespace orvel::linux_desktop
