// Pipelined D-Bus method calls with sd-bus: a batch sends every call before it reads any answer,
// so that a tree of hundreds of elements costs the application's work and one wait, not one
// round trip per property.
//
// Contract:
// - Threads: a batch and the connection it runs on belong to one thread at a time (sd-bus
//   objects are not thread-safe); the caller holds the connection's lock while it runs.
// - Blocking: run() waits for the answers; it gives up when no answer came for `patience` seconds
//   (the application is busy or stopped), so a batch that keeps being answered may take longer.
// - Ownership: the batch owns its calls and their pending replies; answers are handed to the
//   callbacks during run(), on the calling thread, and are valid only during the callback.
#pragma once

#include <systemd/sd-bus.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace orvel::linux_desktop {

struct SdBusUnref {
  void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
using SdBusPtr = std::unique_ptr<sd_bus, SdBusUnref>;

struct SdBusMessageUnref {
  void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using SdBusMessagePtr = std::unique_ptr<sd_bus_message, SdBusMessageUnref>;

// Opens a connection to a bus address (`client`: a message bus, which wants Hello; else a direct
// peer-to-peer connection to one application). nullptr with `error` set when it fails.
SdBusPtr connectTo(const std::string& address, bool client, std::string& error);

// How a failed call failed, from the answer's error name.
enum class CallError {
  None,
  Gone,         // the object or the application no longer exists
  Unsupported,  // the object has no such interface, method or property
  Failed,       // any other error answer
  NoAnswer,     // abandoned: the application did not answer in time
  Disconnected, // the connection broke
};
CallError callErrorOf(const sd_bus_error* error);

class CallBatch {
 public:
  // Called once per call: with the method return, or with null and how it failed.
  using Answer = std::function<void(sd_bus_message* reply, CallError error)>;
  // Appends the call's arguments; answers a negative errno on failure.
  using Arguments = std::function<int(sd_bus_message* call)>;

  enum class Outcome { Answered, NoAnswer, Disconnected };

  explicit CallBatch(std::string destination) : destination_(std::move(destination)) {}
  ~CallBatch();
  CallBatch(const CallBatch&) = delete;
  CallBatch& operator=(const CallBatch&) = delete;

  void call(const std::string& path, const char* interface, const char* member, Arguments arguments, Answer answer);
  // A property read (org.freedesktop.DBus.Properties.Get); the reply handed over is positioned
  // at the variant.
  void getProperty(const std::string& path, const char* interface, const char* property, Answer answer);
  std::size_t size() const { return calls_.size(); }

  // Sends every call and dispatches the answers. Calls left unanswered when it gives up get
  // CallError::NoAnswer (or Disconnected).
  Outcome run(sd_bus* bus, double patience);

 private:
  struct Call {
    std::string path;
    const char* interface;
    const char* member;
    Arguments arguments;
    Answer answer;
    sd_bus_slot* slot = nullptr;
    bool answered = false;
    CallBatch* batch = nullptr;
  };
  static int onReply(sd_bus_message* reply, void* userdata, sd_bus_error* error);
  void settle(CallError error);

  std::string destination_;
  std::deque<Call> calls_;  // stable addresses: each call is its reply's userdata
  std::size_t pending_ = 0;
  std::uint64_t lastAnswer_ = 0;  // CLOCK_MONOTONIC microseconds of the last answer
};

}  // namespace orvel::linux_desktop
