/*
 * Finds the accessibility bus address and opens the long-lived discovery connection to it. The
 * address comes from AT_SPI_BUS_ADDRESS when it is set and non-empty; otherwise the user's session
 * bus is told org.a11y.Status IsEnabled and asked for org.a11y.Bus GetAddress. That one connection
 * carries the registry's GetChildren call and the bus daemon's process-id queries, each sent as a
 * CallBatch that waits at most the caller's patience, with discoveryLock_ serializing them.
 * connectionFor first asks the application for a direct address and falls back to a new connection
 * to the stored bus address.
 */
#include "platform/linux/atspi_bus.h"

#include <cstdlib>
#include <cstring>

#include "platform/linux/atspi_fetch.h"

namespace orvel::linux_desktop {
namespace {

// Asks the session bus where the accessibility bus is, and turns accessibility on.
std::string accessibilityBusAddress(std::string& error) {
  if (const char* address = std::getenv("AT_SPI_BUS_ADDRESS"); address && *address) return address;
  sd_bus* raw = nullptr;
  int r = sd_bus_open_user(&raw);
  SdBusPtr session(raw);
  if (r < 0) {
    error = std::string("no accessibility bus: no session bus (") + std::strerror(-r) + ")";
    return {};
  }
  // The property set's return is ignored and its error is freed at once, so busError is empty
  // again before GetAddress reuses it.
  sd_bus_error busError = SD_BUS_ERROR_NULL;
  // Applications that ask whether accessibility is on (Chromium) build their trees only then.
  sd_bus_set_property(session.get(), "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Status", "IsEnabled", &busError,
                      "b", 1);
  sd_bus_error_free(&busError);
  sd_bus_message* reply = nullptr;
  r = sd_bus_call_method(session.get(), "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", &busError,
                         &reply, "");
  SdBusMessagePtr owned(reply);
  const char* address = nullptr;
  // A failed call, an unreadable reply and an empty address all count as no bus; the D-Bus error
  // text is used when the call supplied one.
  if (r < 0 || sd_bus_message_read(reply, "s", &address) < 0 || !address || !*address) {
    error = std::string("no accessibility bus: ") +
            (busError.message ? busError.message : "the session bus has no org.a11y.Bus");
    sd_bus_error_free(&busError);
    return {};
  }
  sd_bus_error_free(&busError);
  // address points into reply's data, so it is copied into the returned string before owned
  // releases the message.
  return address;
}

}  // namespace

std::unique_ptr<AtspiBus> AtspiBus::open(std::string& error) {
  std::string address = accessibilityBusAddress(error);
  if (address.empty()) return nullptr;
  std::string connectError;
  SdBusPtr bus = connectTo(address, true, connectError);
  if (!bus) {
    error = "no accessibility bus: " + connectError;
    return nullptr;
  }
  return std::unique_ptr<AtspiBus>(new AtspiBus(std::move(address), std::move(bus)));
}

std::vector<AtspiBus::Registered> AtspiBus::applications(double patience) {
  std::lock_guard<std::mutex> lock(discoveryLock_);
  std::vector<Registered> apps;
  {
    // The registry root lists the registered applications as (bus name, path) pairs; only
    // non-empty bus names are kept, with pid 0 until the second batch fills it.
    CallBatch batch("org.a11y.atspi.Registry");
    batch.call("/org/a11y/atspi/accessible/root", "org.a11y.atspi.Accessible", "GetChildren", nullptr,
               [&apps](sd_bus_message* reply, CallError) {
                 if (!reply || sd_bus_message_enter_container(reply, 'a', "(so)") < 0) return;
                 std::string bus, path;
                 while (readObjectRef(reply, bus, path) > 0) {
                   if (!bus.empty()) apps.push_back({bus, 0});
                 }
               });
    // A registry batch that is not fully answered gives an empty list, never a partial one.
    if (batch.run(bus_.get(), patience) != CallBatch::Outcome::Answered) return {};
  }
  // One GetConnectionUnixProcessID call per application goes into a single batch. The lambdas hold
  // references to elements of apps, which stays unresized from here on.
  CallBatch pids("org.freedesktop.DBus");
  for (Registered& app : apps) {
    pids.call(
        "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetConnectionUnixProcessID",
        [&app](sd_bus_message* m) { return sd_bus_message_append(m, "s", app.busName.c_str()); },
        [&app](sd_bus_message* reply, CallError) {
          std::uint32_t pid = 0;
          if (reply && sd_bus_message_read(reply, "u", &pid) > 0) app.pid = static_cast<pid_t>(pid);
        });
  }
  // The outcome is ignored: an application whose process id did not come back keeps pid 0.
  pids.run(bus_.get(), patience);
  return apps;
}

SdBusPtr AtspiBus::connectionFor(const std::string& busName, double patience) {
  std::string direct;
  {
    std::lock_guard<std::mutex> lock(discoveryLock_);
    // The question goes over the shared discovery connection, so the lock is held; it is released
    // before connecting, which may wait on the application.
    CallBatch batch(busName);
    batch.call("/org/a11y/atspi/accessible/root", "org.a11y.atspi.Application", "GetApplicationBusAddress", nullptr,
               [&direct](sd_bus_message* reply, CallError) {
                 const char* address = nullptr;
                 if (reply && sd_bus_message_read(reply, "s", &address) > 0 && address) direct = address;
               });
    batch.run(bus_.get(), patience);
  }
  std::string error;
  if (!direct.empty()) {
    // A direct address that cannot be reached falls through to a new connection to the bus.
    if (SdBusPtr bus = connectTo(direct, false, error)) return bus;
  }
  return connectTo(address_, true, error);
}

}  // namespace orvel::linux_desktop
