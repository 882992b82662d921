/*
 * Queues asynchronous sd-bus method calls and runs them together: call() and getProperty() only
 * record a call, run() sends every queued call and then pumps the connection until each has an
 * answer or the silence lasts too long. onReply marks its Call answered, counts it off pending_
 * and stamps lastAnswer_, so patience measures time since the last answer rather than total time.
 * settle() gives each still-unanswered call one final error and drops its slot, and a call already
 * marked answered is never answered again.
 */
#include "platform/linux/dbus_batch.h"

#include <time.h>

#include <cerrno>
#include <cmath>
#include <cstring>

namespace orvel::linux_desktop {
namespace {

// Monotonic clock in microseconds, so the quiet time measured in run() does not jump when the wall
// clock is changed.
std::uint64_t monotonicMicros() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
}

// sd-bus's own limit on a call is only a backstop: run() gives up on its own terms.
constexpr std::uint64_t kCallBackstopMicros = 120u * 1000000u;

// Negative errno values from sending that mean the whole connection is gone, not just one call;
// run() then fails every call left in the batch.
bool isDisconnect(int r) {
  return r == -ECONNRESET || r == -ENOTCONN || r == -EPIPE || r == -ESHUTDOWN || r == -ECONNREFUSED;
}

}  // namespace

// Each step runs only while r is still non-negative, so r carries the first failure; wrapping the
// bus at once lets the unique_ptr free it on every failure path.
SdBusPtr connectTo(const std::string& address, bool client, std::string& error) {
  sd_bus* raw = nullptr;
  int r = sd_bus_new(&raw);
  SdBusPtr bus(raw);
  if (r >= 0) r = sd_bus_set_address(bus.get(), address.c_str());
  if (r >= 0) r = sd_bus_set_bus_client(bus.get(), client ? 1 : 0);
  // A connection that breaks must not end the process (sd-bus's default for some buses).
  if (r >= 0) r = sd_bus_set_exit_on_disconnect(bus.get(), 0);
  if (r >= 0) r = sd_bus_start(bus.get());
  if (r < 0) {
    error = std::string("cannot connect to ") + address + ": " + std::strerror(-r);
    return nullptr;
  }
  return bus;
}

// A null or unset error is None; Gone names are checked before Unsupported ones; any other set
// error that is not a disconnect is Failed.
CallError callErrorOf(const sd_bus_error* error) {
  if (!error || !sd_bus_error_is_set(error)) return CallError::None;
  static const char* const kGone[] = {
      "org.freedesktop.DBus.Error.UnknownObject", "org.freedesktop.DBus.Error.ServiceUnknown",
      "org.freedesktop.DBus.Error.NameHasNoOwner", "org.freedesktop.DBus.Error.NoReply",
  };
  static const char* const kUnsupported[] = {
      "org.freedesktop.DBus.Error.UnknownMethod", "org.freedesktop.DBus.Error.UnknownInterface",
      "org.freedesktop.DBus.Error.UnknownProperty", "org.freedesktop.DBus.Error.InvalidArgs",
      "org.freedesktop.DBus.Error.NotSupported",
  };
  for (const char* name : kGone) {
    if (sd_bus_error_has_name(error, name)) return CallError::Gone;
  }
  for (const char* name : kUnsupported) {
    if (sd_bus_error_has_name(error, name)) return CallError::Unsupported;
  }
  // sd-bus reports a broken connection as an errno-named error.
  if (sd_bus_error_has_name(error, SD_BUS_ERROR_DISCONNECTED)) return CallError::Disconnected;
  return CallError::Failed;
}

// Releasing the slots of calls still in flight keeps sd-bus from later calling onReply with a Call
// that no longer exists.
CallBatch::~CallBatch() {
  for (Call& call : calls_) sd_bus_slot_unref(call.slot);
}

// Only records the call; nothing goes on the bus until run(), which is what lets all calls of a
// batch be sent before any answer is read.
void CallBatch::call(const std::string& path, const char* interface, const char* member, Arguments arguments,
                     Answer answer) {
  calls_.push_back(Call{path, interface, member, std::move(arguments), std::move(answer)});
}

// interface and property are captured as raw pointers and used when run() builds the message, so
// they must stay valid until then.
void CallBatch::getProperty(const std::string& path, const char* interface, const char* property, Answer answer) {
  call(
      path, "org.freedesktop.DBus.Properties", "Get",
      [interface, property](sd_bus_message* m) { return sd_bus_message_append(m, "ss", interface, property); },
      [answer = std::move(answer)](sd_bus_message* reply, CallError error) {
        // On an error the reply is null and passes straight through with its error; a reply whose
        // variant cannot be entered is reported as Failed.
        if (reply && sd_bus_message_enter_container(reply, 'v', nullptr) < 0) {
          answer(nullptr, CallError::Failed);
          return;
        }
        answer(reply, error);
      });
}

// userdata is the Call itself, whose batch pointer run() set before sending; stamping lastAnswer_
// here restarts the patience countdown.
int CallBatch::onReply(sd_bus_message* reply, void* userdata, sd_bus_error*) {
  auto* call = static_cast<Call*>(userdata);
  CallBatch* batch = call->batch;
  call->answered = true;
  --batch->pending_;
  batch->lastAnswer_ = monotonicMicros();
  const sd_bus_error* error = sd_bus_message_get_error(reply);
  if (error && sd_bus_error_is_set(error)) {
    call->answer(nullptr, callErrorOf(error));
  } else {
    call->answer(reply, CallError::None);
  }
  return 0;
}

// Zeroing pending_ is what makes run()'s loop end after a give-up.
void CallBatch::settle(CallError error) {
  for (Call& call : calls_) {
    if (call.answered) continue;
    call.answered = true;
    // Dropping the slot forgets the call: a late answer is discarded by sd-bus.
    call.slot = sd_bus_slot_unref(call.slot);
    call.answer(nullptr, error);
  }
  pending_ = 0;
}

// Calls already answered or already sent (slot set) are skipped, so running the same batch again
// sends only calls queued since.
CallBatch::Outcome CallBatch::run(sd_bus* bus, double patience) {
  for (Call& call : calls_) {
    if (call.answered || call.slot) continue;
    call.batch = this;
    sd_bus_message* raw = nullptr;
    int r = sd_bus_message_new_method_call(bus, &raw, destination_.c_str(), call.path.c_str(), call.interface,
                                           call.member);
    SdBusMessagePtr message(raw);
    if (r >= 0 && call.arguments) r = call.arguments(message.get());
    // The async timeout is only the 120-second backstop; normally the patience check below ends
    // the wait first.
    if (r >= 0) r = sd_bus_call_async(bus, &call.slot, message.get(), &CallBatch::onReply, &call, kCallBackstopMicros);
    // A disconnect fails the whole batch, including calls not yet sent; any other send failure
    // fails just this call and the loop goes on.
    if (r < 0) {
      if (isDisconnect(r)) {
        settle(CallError::Disconnected);
        return Outcome::Disconnected;
      }
      call.answered = true;
      call.answer(nullptr, CallError::Failed);
      continue;
    }
    ++pending_;
  }
  // Negative patience counts as zero; 0.5 seconds becomes 500000 microseconds.
  const auto patienceMicros = static_cast<std::uint64_t>(std::max(0.0, patience) * 1e6);
  // The quiet time is counted from the end of sending, not from when the first call went out.
  lastAnswer_ = monotonicMicros();
  while (pending_ > 0) {
    // A positive result means a message was handled, so the loop processes again without waiting.
    int r = sd_bus_process(bus, nullptr);
    if (r < 0) {
      settle(CallError::Disconnected);
      return Outcome::Disconnected;
    }
    if (r > 0) continue;
    std::uint64_t now = monotonicMicros();
    std::uint64_t quietFor = now - lastAnswer_;
    // With patience 2 s and the last answer 1.5 s ago, sd_bus_wait gets at most 0.5 s; any answer
    // in between resets the count.
    if (quietFor >= patienceMicros) {
      settle(CallError::NoAnswer);
      return Outcome::NoAnswer;
    }
    r = sd_bus_wait(bus, patienceMicros - quietFor);
    // An interrupted wait just loops again; any other wait failure is treated as the connection
    // breaking.
    if (r < 0 && r != -EINTR) {
      settle(CallError::Disconnected);
      return Outcome::Disconnected;
    }
  }
  return Outcome::Answered;
}

}  // namespace orvel::linux_desktop
