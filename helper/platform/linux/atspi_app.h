// One application on the accessibility bus: its long-lived connection (the application's own
// direct connection when it offers one, else a connection of ours to the bus), and its cache.
//
// Contract:
// - Threads: any thread. connLock_ orders the use of the connection: one batch at a time, held
//   while the batch waits for the application. The cache has its own lock (atspi_cache.h); the
//   two are taken one after the other, never one inside the other, except that the cache's lock
//   is taken briefly while the connection's is held.
// - Blocking: ensure() and run() wait for the application, each round at most `patience` seconds
//   without an answer (kAXErrorCannotComplete), and at most `patience` for the connection itself.
// - Ownership: shared by every element handle of the application (atspi_element.h).
#pragma once

#include <sys/types.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "platform/accessibility.h"
#include "platform/linux/atspi_cache.h"
#include "platform/linux/dbus_batch.h"

namespace orvel::linux_desktop {

class AtspiApp {
 public:
  // `connection` is the application's direct connection, or a bus connection of our own.
  AtspiApp(std::string busName, pid_t pid, SdBusPtr connection);

  const std::string& busName() const { return busName_; }
  pid_t pid() const { return pid_; }
  AppCache& cache() { return cache_; }

  // The application left the bus or its connection broke: every later call fails at once.
  bool gone() const { return gone_.load(); }
  void markGone() { gone_.store(true); }

  // Fetches what a read of `fields` of `path` (and, by `reach`, below it) needs, in as few rounds
  // of pipelined calls as the tree allows. kAXErrorSuccess, kAXErrorCannotComplete (the application
  // did not answer within `patience`) or kAXErrorInvalidUIElement (the application is gone).
  AXError ensure(const std::string& path, std::uint32_t fields, Reach reach, double patience);

  // Runs one batch of live calls (actions, selections, hit tests) on the connection.
  AXError run(CallBatch& batch, double patience);

 private:
  AXError loadItems(double patience);

  const std::string busName_;
  const pid_t pid_;
  std::timed_mutex connLock_;  // one batch at a time on connection_
  SdBusPtr connection_;
  AppCache cache_;
  std::atomic<bool> gone_{false};
};

}  // namespace orvel::linux_desktop
