/*
 * Listens to the accessibility bus on a connection of its own and hands what it hears to the sink.
 * start() adds the match rules and asks the registry to send the listened events, then starts the
 * reader thread. The thread processes every queued message and then polls the bus together with an
 * eventfd. onSignal sorts each signal: a name losing its owner goes to onNameGone, the cache
 * interface's signals go to onObjectAdded or onObjectRemoved, and every other event becomes an
 * AtspiEvent. The destructor writes to the eventfd to end the loop.
 */
#include "platform/linux/atspi_events.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/linux/atspi_fetch.h"

namespace orvel::linux_desktop {
namespace {

// Every rule routes its signals to onSignal. A failure to add any one of them fails start() as a
// whole.
constexpr const char* kMatches[] = {
    "type='signal',interface='org.a11y.atspi.Event.Object'",
    "type='signal',interface='org.a11y.atspi.Event.Window'",
    "type='signal',interface='org.a11y.atspi.Event.Focus'",
    "type='signal',interface='org.a11y.atspi.Event.Document'",
    "type='signal',interface='org.a11y.atspi.Cache'",
    "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',member='NameOwnerChanged'",
};

// The events applications send only while someone listens for them (object additions, removals,
// names, descriptions, roles, parents and states they always send). Caret moves are left out:
// every key typed moves the caret.
constexpr const char* kListenedEvents[] = {
    "object:children-changed", "object:property-change", "object:state-changed",  "object:text-changed",
    "object:bounds-changed",   "object:text-selection-changed", "object:selection-changed",
    "object:active-descendant-changed", "window:", "focus:", "document:",
};

// "org.a11y.atspi.Event.Object" -> "Object".
std::string kindOf(const char* interface) {
  // Keeps what follows the last dot, so a name without a dot stays whole and a null interface
  // becomes empty.
  std::string_view name(interface ? interface : "");
  auto dot = name.rfind('.');
  return std::string(dot == std::string_view::npos ? name : name.substr(dot + 1));
}

int onSignal(sd_bus_message* m, void* userdata, sd_bus_error*) {
  auto& sink = *static_cast<AtspiEventSink*>(userdata);
  const char* interface = sd_bus_message_get_interface(m);
  const char* member = sd_bus_message_get_member(m);
  const char* sender = sd_bus_message_get_sender(m);
  const char* path = sd_bus_message_get_path(m);
  if (!interface || !member) return 0;
  std::string_view iface(interface);
  if (iface == "org.freedesktop.DBus") {
    const char *name = nullptr, *oldOwner = nullptr, *newOwner = nullptr;
    // A name counts as gone only when its new owner is empty. A name that appears or changes hands
    // is ignored.
    if (sd_bus_message_read(m, "sss", &name, &oldOwner, &newOwner) > 0 && name && newOwner && !*newOwner) {
      sink.onNameGone(name);
    }
    return 0;
  }
  // A signal without a sender cannot be tied to an application, so it is dropped.
  if (!sender) return 0;
  if (iface == "org.a11y.atspi.Cache") {
    if (std::string_view(member) == "AddAccessible") {
      CacheItem item;
      if (readCacheItem(m, sender, item) > 0) sink.onObjectAdded(sender, std::move(item));
    } else if (std::string_view(member) == "RemoveAccessible") {
      std::string bus, removed;
      // readObjectRef turns the null path into an empty one, so removals of the null object never
      // reach the sink.
      if (readObjectRef(m, bus, removed) > 0 && !removed.empty()) sink.onObjectRemoved(sender, removed);
    }
    return 0;
  }
  AtspiEvent event;
  event.sender = sender;
  event.path = path ? path : "";
  event.kind = kindOf(interface);
  event.member = member;
  const char* detail = nullptr;
  // Events start with a detail string and two integers. A message of any other shape is dropped
  // without a call to the sink.
  if (sd_bus_message_read(m, "sii", &detail, &event.detail1, &event.detail2) <= 0) return 0;
  event.detail = detail ? detail : "";
  char type = 0;
  const char* contents = nullptr;
  // Only a variant holding a string or an object reference is read. Any other contents leave text
  // and object empty.
  if (sd_bus_message_peek_type(m, &type, &contents) > 0 && type == 'v' && contents) {
    std::string_view inside(contents);
    if (inside == "s") {
      const char* text = nullptr;
      if (sd_bus_message_read(m, "v", "s", &text) > 0 && text) event.text = text;
    } else if (inside == "(so)") {
      if (sd_bus_message_enter_container(m, 'v', "(so)") > 0) {
        std::string bus, object;
        // An object of another bus name is dropped, so event.object only ever names a path of the
        // sending application.
        if (readObjectRef(m, bus, object) > 0 && bus == event.sender) event.object = object;
      }
    }
  }
  sink.onEvent(event);
  return 0;
}

}  // namespace

std::unique_ptr<AtspiEvents> AtspiEvents::start(const std::string& address, AtspiEventSink& sink, std::string& error) {
  SdBusPtr bus = connectTo(address, true, error);
  if (!bus) return nullptr;
  for (const char* match : kMatches) {
    if (int r = sd_bus_add_match(bus.get(), nullptr, match, &onSignal, &sink); r < 0) {
      error = "no accessibility bus: cannot listen to its events";
      return nullptr;
    }
  }
  // Registered from this connection: the registry forgets a listener when its connection goes.
  CallBatch batch("org.a11y.atspi.Registry");
  // Every answer is ignored and run's result is unchecked, so start() succeeds even when the
  // registry refuses or never answers; run waits at most 5.0 for the replies.
  for (const char* event : kListenedEvents) {
    batch.call(
        "/org/a11y/atspi/registry", "org.a11y.atspi.Registry", "RegisterEvent",
        [event](sd_bus_message* m) { return sd_bus_message_append(m, "s", event); },
        [](sd_bus_message*, CallError) {});
  }
  batch.run(bus.get(), 5.0);
  // Nonblocking; it is only ever written, by the destructor, and polled by loop.
  int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) {
    error = "no accessibility bus: cannot make the event thread's wake-up";
    return nullptr;
  }
  std::unique_ptr<AtspiEvents> events(new AtspiEvents(std::move(bus), wake));
  // The thread holds a raw pointer. This stays valid because the destructor joins the thread
  // before any member goes.
  events->reader_ = std::thread([raw = events.get()] { raw->loop(); });
  return events;
}

AtspiEvents::AtspiEvents(SdBusPtr bus, int wakeFd) : bus_(std::move(bus)), wakeFd_(wakeFd) {}

// Writing 1 wakes the poll, and loop then returns. If the thread already ended because the bus
// went away, the write does nothing and join returns at once.
AtspiEvents::~AtspiEvents() {
  std::uint64_t one = 1;
  if (wakeFd_ >= 0) {
    ssize_t written = write(wakeFd_, &one, sizeof one);
    (void)written;
  }
  if (reader_.joinable()) reader_.join();
  if (wakeFd_ >= 0) close(wakeFd_);
}

void AtspiEvents::loop() {
  while (true) {
    int r;
    // sd_bus_process returns more than zero while it still finds work, so the inner loop drains
    // every queued message before the thread waits.
    while ((r = sd_bus_process(bus_.get(), nullptr)) > 0) {
    }
    if (r < 0) return;  // the bus went away: no more events
    pollfd fds[2] = {{sd_bus_get_fd(bus_.get()), static_cast<short>(sd_bus_get_events(bus_.get())), 0},
                     {wakeFd_, POLLIN, 0}};
    std::uint64_t timeout = 0;
    int wait = -1;
    // The deadline is in absolute monotonic microseconds; the wait is in milliseconds, rounded up.
    // Example: deadline 1,000,500 at now 1,000,000 gives (500+999)/1000 = 1 ms. A past deadline
    // waits 0, and no deadline waits without end (-1).
    if (sd_bus_get_timeout(bus_.get(), &timeout) > 0 && timeout != UINT64_MAX) {
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      std::uint64_t nowMicros = static_cast<std::uint64_t>(now.tv_sec) * 1000000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
      wait = timeout > nowMicros ? static_cast<int>((timeout - nowMicros + 999) / 1000) : 0;
    }
    // An interrupted poll just goes round again. Any other poll error ends the thread.
    if (poll(fds, 2, wait) < 0 && errno != EINTR) return;
    if (fds[1].revents & POLLIN) return;
  }
}

}  // namespace orvel::linux_desktop
