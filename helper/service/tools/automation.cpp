// automation, automation-all, automation-targets: may Orvel send Apple Events to an application?
#include <cstdio>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "apps/app_refs.h"
#include "apps/apps_command.h"
#include "apps/names.h"
#include "platform/json_string.h"
#include "platform/system_facts.h"
#include "platform/text.h"
#include "platform/workspace.h"
#include "service/cli.h"

namespace orvel {
namespace rj = rapidjson;

namespace {
// Names after the twentieth entry written are ignored.
constexpr std::size_t kMaxTargets = 20;

// Tries three sources in order: a running application's bundle id, then the name itself when it
// looks like a bundle id (a dot, no space) and an application is installed for it, then the
// installed index by lower-cased name.
std::optional<std::string> bundleIdForName(const std::string& name) {
  if (auto app = findRunningApp(name); app && app->bundleIdentifier) return validUtf8(*app->bundleIdentifier);
  if (name.find('.') != std::string::npos && name.find(' ') == std::string::npos &&
      workspace().applicationPathForBundleIdentifier(name)) {
    return name;
  }
  const auto& byName = installedIndex().byName;
  auto found = byName.find(lowerCase(name));
  if (found != byName.end()) return found->second;
  return std::nullopt;
}
}  // namespace

const char* automationStatus(const std::string& bundleId, bool ask) {
  auto status = systemFacts().aeDeterminePermissionToAutomateTarget(bundleId, ask);
  // No answer and a process not found both read as not-running; any code other than the three
  // known ones is undetermined.
  if (!status || *status == kAEProcessNotFound) return "not-running";
  if (*status == kAENoError) return "granted";
  if (*status == kAEEventNotPermitted) return "denied";
  return "undetermined";
}

int toolAutomation(const Arguments& args) {
  // Only a second argument of exactly "ask" lets the system prompt the user; the first argument is
  // read unchecked, so callers must pass one.
  bool ask = args.size() >= 2 && args[1] == "ask";
  std::printf("%s\n", automationStatus(args[0], ask));
  return 0;
}

int toolAutomationAll(const Arguments& args) {
  // Never asks, so checking many ids raises no prompts.
  for (const auto& id : args) std::printf("%s %s\n", id.c_str(), automationStatus(id, false));
  return 0;
}

int toolAutomationTargets(const Arguments& names) {
  rj::Document record(rj::kObjectType);
  auto& a = record.GetAllocator();
  rj::Value targets(rj::kArrayType);
  for (const auto& name : names) {
    // The cap is checked before empty names are skipped, so it counts entries actually written.
    if (targets.Size() >= kMaxTargets) break;
    if (name.empty()) continue;
    rj::Value entry(rj::kObjectType);
    entry.AddMember("name", stringValue(name, a), a);
    if (auto id = bundleIdForName(name)) {
      entry.AddMember("bundleId", stringValue(*id, a), a);
      entry.AddMember("status", rj::StringRef(automationStatus(*id, false)), a);
    } else {
      entry.AddMember("status", "unknown", a);
    }
    targets.PushBack(entry, a);
  }
  record.AddMember("targets", targets, a);
  rj::StringBuffer buffer;
  // This writer rejects strings that are not valid UTF-8, so one bad name fails the whole record
  // instead of printing broken text.
  rj::Writer<rj::StringBuffer, rj::UTF8<>, rj::UTF8<>, rj::CrtAllocator, rj::kWriteValidateEncodingFlag> writer(buffer);
  if (!record.Accept(writer)) return 1;  // a name that is not valid text
  std::printf("%s\n", buffer.GetString());
  return 0;
}

}  // namespace orvel
