/*
 * Serialises protocol objects as compact JSON lines on standard output and builds the ready, step
 * and user-stop events. writeLine renders the whole line, newline included, into a buffer first.
 * It then writes it under one process-wide lock, so lines from different threads never interleave.
 * Step and user-stop events carry the id that currentId reports at the moment they are written.
 */
#include "service/output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "platform/processes.h"
#include "platform/system_facts.h"
#include "service/job.h"

namespace orvel {
namespace rj = rapidjson;

namespace {
std::mutex& outLock() {
  static std::mutex* lock = new std::mutex;  // held around the write of each line; never freed
  return *lock;
}

bool writeAll(const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = write(STDOUT_FILENO, data, size);
    // A write interrupted by a signal is retried; a short write loops on with the remaining bytes.
    if (n < 0 && errno == EINTR) continue;
    // Zero bytes or any other error counts as failure, for example when the reader has closed the
    // pipe.
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}
}  // namespace

void writeLine(const rj::Value& object) {
  rj::StringBuffer buffer;
  rj::Writer<rj::StringBuffer> writer(buffer);
  if (!object.Accept(writer)) return;  // cannot be serialised (a non-finite number): nothing is written
  buffer.Put('\n');
  std::lock_guard<std::mutex> lock(outLock());
  // The exit happens while the lock is held, so no other thread starts a line after the failed
  // one.
  if (!writeAll(buffer.GetString(), buffer.GetSize())) std::exit(0);
}

void emitReady() {
  rj::Document event(rj::kObjectType);
  auto& a = event.GetAllocator();
  OSVersion os = systemFacts().osVersion();
  // Only major and minor are reported: version 14.2.1 gives "14.2".
  std::string version = std::to_string(os.major) + "." + std::to_string(os.minor);
  event.AddMember("event", "ready", a);
  event.AddMember("protocol", 1, a);
  event.AddMember("macos", rj::Value(version.c_str(), a), a);
  event.AddMember("pid", static_cast<int>(processes().ownPid()), a);
  writeLine(event);
}

void emitStep(int step, const std::string& via) {
  rj::Document event(rj::kObjectType);
  auto& a = event.GetAllocator();
  event.AddMember("event", "step", a);
  // -1 here when no command is running.
  event.AddMember("id", static_cast<std::int64_t>(currentId()), a);
  event.AddMember("step", step, a);
  event.AddMember("via", rj::Value(via.c_str(), a), a);
  writeLine(event);
}

void emitUserStop() {
  rj::Document event(rj::kObjectType);
  auto& a = event.GetAllocator();
  event.AddMember("event", "user-stop", a);
  event.AddMember("id", static_cast<std::int64_t>(currentId()), a);
  writeLine(event);
}

}  // namespace orvel
