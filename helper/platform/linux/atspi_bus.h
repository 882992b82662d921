// The accessibility bus and its registry: where the bus is (the session bus's org.a11y.Bus, or
// $AT_SPI_BUS_ADDRESS), turning accessibility on (org.a11y.Status IsEnabled, which makes toolkits
// such as Chromium build their trees), the applications the registry lists with their process ids,
// and each application's long-lived connection.
//
// Contract:
// - Threads: any thread; discoveryLock_ orders the calls on the discovery connection.
// - Blocking: every call waits for the bus or the registry (or, for connectionFor, the
//   application), at most `patience` seconds without an answer.
#pragma once

#include <sys/types.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/linux/dbus_batch.h"

namespace orvel::linux_desktop {

class AtspiBus {
 public:
  // nullptr with `error` set ("no accessibility bus: ...") when the bus cannot be reached.
  static std::unique_ptr<AtspiBus> open(std::string& error);

  const std::string& address() const { return address_; }

  struct Registered {
    std::string busName;
    pid_t pid = 0;  // 0 when the bus cannot say
  };
  // The applications the registry lists, with their process ids (asked in one batch).
  std::vector<Registered> applications(double patience);

  // The connection to keep for one application: its own direct connection when it offers one
  // (calls then skip the bus daemon, which doubles their cost), else a new connection to the bus.
  SdBusPtr connectionFor(const std::string& busName, double patience);

 private:
  AtspiBus(std::string address, SdBusPtr bus) : address_(std::move(address)), bus_(std::move(bus)) {}

  const std::string address_;
  std::mutex discoveryLock_;  // orders the calls on bus_
  SdBusPtr bus_;
};

}  // namespace orvel::linux_desktop
