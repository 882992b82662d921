/*
 * Writes the ready event as one line through writeLine. The event holds "event": "ready", protocol
 * 1, the macOS version as major.minor and this process's pid.
 */
#include "service/ready.h"

#include <string>

#include <rapidjson/document.h>

#include "job/lines.h"
#include "platform/processes.h"
#include "platform/system_facts.h"

namespace orvel {
namespace rj = rapidjson;

void emitReady() {
  rj::Document event(rj::kObjectType);
  auto& a = event.GetAllocator();
  OSVersion os = systemFacts().osVersion();
  // The patch number is dropped, so 13.6.1 becomes "13.6".
  std::string version = std::to_string(os.major) + "." + std::to_string(os.minor);
  event.AddMember("event", "ready", a);
  event.AddMember("protocol", 1, a);
  event.AddMember("macos", rj::Value(version.c_str(), a), a);
  event.AddMember("pid", static_cast<int>(processes().ownPid()), a);
  writeLine(event);
}

}  // namespace orvel
