#include "observe/peek_command.h"

#include <cmath>
#include <limits>

#include "apps/app_refs.h"
#include "apps/guards.h"
#include "apps/own_site.h"
#include "ax/identity.h"
#include "ax/readers.h"
#include "ax/walk_text.h"
#include "observe/look_args.h"
#include "observe/snapshot_element.h"
#include "observe/snapshot_store.h"
#include "platform/accessibility.h"
#include "platform/ax_names.h"
#include "platform/json_string.h"

namespace orvel {
namespace rj = rapidjson;

namespace {

// The snapshot the request names, or nothing with `err` set.
SnapshotRef chooseSnapshot(const rj::Value& args, ErrorValue& err) {
  std::optional<std::string> sid = str(member(args, "snapshot"));
  std::optional<std::string> app = str(member(args, "app"));
  if (sid && !sid->empty()) {
    SnapshotRef s = snapshotGet(*sid);
    if (!s) err = uiFail("snapshot-gone", "That snapshot is gone; look again with computer_look");
    return s;
  }
  if (!app || app->empty()) {
    err = uiFail("bad-request", "Pass the snapshot from computer_look (or the app) to look up elements or points");
    return nullptr;
  }
  auto running = findRunningApp(*app);
  if (!running) {
    err = uiFail("app-not-found", *app + " isn't running");
    return nullptr;
  }
  if (isOrvelPid(running->pid)) {
    err = notAllowedError();
    return nullptr;
  }
  SnapshotRef s = snapshotLatest(running->pid);
  if (!s) err = uiFail("snapshot-gone", "There's no snapshot of " + *app + " yet; look at it with computer_look first");
  return s;
}

// The number asked for as the request gave it, truncated toward zero; `n` gets it when it fits
// 64 bits (a larger one names no element).
rj::Value requestedNumber(const rj::Value& entry, std::optional<std::int64_t>& n) {
  if (entry.IsInt64()) {
    n = entry.GetInt64();
    return rj::Value(entry.GetInt64());
  }
  if (entry.IsUint64()) return rj::Value(entry.GetUint64());  // beyond int64: no element
  double whole = std::trunc(entry.GetDouble());
  if (whole >= -9.2e18 && whole <= 9.2e18) {
    n = static_cast<std::int64_t>(whole);
    return rj::Value(*n);
  }
  return rj::Value(whole);
}

// The element's current value as peek shows it: text or a number's decimal text, cut to 200.
std::optional<std::string> shownValue(const ElementRef& element) {
  auto value = axValueText(element);
  if (!value) return std::nullopt;
  return cutUtf16(*value, kPeekValueLimit);
}

}  // namespace

Result cmdPeek(const rj::Value& args, ErrorValue& err) {
  SnapshotRef snapshot = chooseSnapshot(args, err);
  if (!snapshot) return std::nullopt;
  if (isOrvelPid(snapshot->pid)) {
    err = notAllowedError();
    return std::nullopt;
  }
  rj::Document result(rj::kObjectType);
  auto& a = result.GetAllocator();
  bool ownSite = false, ownApp = false;
  std::optional<std::string> elementAddress;

  rj::Value elements(rj::kArrayType);
  if (const rj::Value* list = member(args, "elements"); list && list->IsArray()) {
    for (const rj::Value& entry : list->GetArray()) {
      if (!entry.IsNumber()) continue;
      std::optional<std::int64_t> n;
      rj::Value record(rj::kObjectType);
      record.AddMember("n", requestedNumber(entry, n), a);
      ElementRef e = n ? snapshotElement(*snapshot, *n) : ElementRef();
      if (!e) {
        record.AddMember("stale", true, a);
        elements.PushBack(record, a);
        continue;
      }
      if (axElementOnOrvelSite(e, &elementAddress)) ownSite = true;
      std::size_t i = static_cast<std::size_t>(*n - 1);
      const std::string& role = snapshot->roles[i];
      record.AddMember("role", stringValue(role, a), a);
      record.AddMember("name", stringValue(snapshot->names[i], a), a);
      bool secure = role == kAXSecureTextFieldRole ||
                    axString(axAttribute(e, kAXSubroleAttribute)) == std::string(kAXSecureTextFieldRole);
      if (!secure) {
        if (auto value = shownValue(e)) record.AddMember("value", stringValue(*value, a), a);
      }
      elements.PushBack(record, a);
    }
  }

  rj::Value points(rj::kArrayType);
  std::vector<pid_t> pointOwners;  // the pid of each point record's `app`, 0 when it has none
  std::optional<std::string> pointAddress;
  if (const rj::Value* list = member(args, "points"); list && list->IsArray()) {
    for (const rj::Value& entry : list->GetArray()) {
      if (!entry.IsArray() || entry.Size() != 2 || !entry[0].IsNumber() || !entry[1].IsNumber()) continue;
      Point screen = snapshotPoint(*snapshot, entry[0].GetDouble(), entry[1].GetDouble());
      rj::Value record(rj::kObjectType);
      record.AddMember("x", rj::Value(entry[0], a), a);
      record.AddMember("y", rj::Value(entry[1], a), a);
      pid_t owner = snapshot->pid;
      if (!snapshot->pid) {
        pid_t elementPid = 0;
        owner = pidAtPoint(screen, &elementPid);
        if (isOrvelPid(owner) || isOrvelPid(elementPid)) ownApp = true;
      }
      ElementRef on = snapshot->pid ? accessibility().axCreateApplication(snapshot->pid)
                                    : accessibility().axCreateSystemWide();
      ElementRef hit;
      if (accessibility().axCopyElementAtPosition(on, static_cast<float>(screen.x), static_cast<float>(screen.y),
                                                  hit) == kAXErrorSuccess &&
          hit) {
        std::optional<std::string> role;
        std::string name, description;
        if (axIdentity(hit, role, name, description)) {
          if (name.empty() && role == "AXRow") name = axRowLabel(hit);
          record.AddMember("role", stringValue(*role, a), a);
          record.AddMember("name", stringValue(name, a), a);
        }
        std::optional<std::string> address;
        if (axElementOnOrvelSite(hit, &address)) ownSite = true;
        if (address) {
          record.AddMember("url", stringValue(*address, a), a);
          if (!pointAddress) pointAddress = address;
        }
      }
      if (auto ref = pointAppRef(owner, a)) {
        record.AddMember("app", *ref, a);
        pointOwners.push_back(owner);
      } else {
        pointOwners.push_back(0);
      }
      points.PushBack(record, a);
    }
  }

  // Refusals come after every read, so a refused peek shows nothing of what it read.
  if (ownApp || ownSite) {
    err = ownApp ? notAllowedError() : siteNotAllowedError();
    return std::nullopt;
  }
  if (isOrvelSite(snapshot->url)) {
    err = siteNotAllowedError();
    return std::nullopt;
  }
  bool prompt = isSystemPrompt(snapshot->pid);
  for (pid_t owner : pointOwners) prompt = prompt || isSystemPrompt(owner);
  if (prompt) {
    err = systemPromptError();
    return std::nullopt;
  }

  std::optional<std::string> address = elementAddress ? elementAddress : pointAddress ? pointAddress : snapshot->url;
  std::optional<rj::Value> app;
  if (snapshot->pid) {
    app = pointAppRef(snapshot->pid, a);
  } else {
    for (auto& p : points.GetArray()) {
      if (p.HasMember("app")) {
        app = rj::Value(p["app"], a);
        break;
      }
    }
  }
  if (!app) {
    if (auto front = frontApp()) app = pointAppRef(front->pid, a);
  }
  if (!app) {
    rj::Value placeholder(rj::kObjectType);
    placeholder.AddMember("name", "", a);
    placeholder.AddMember("names", rj::Value(rj::kArrayType), a);
    placeholder.AddMember("bundleId", rj::Value(), a);
    placeholder.AddMember("pid", 0, a);
    app = std::move(placeholder);
  }
  result.AddMember("app", *app, a);
  result.AddMember("elements", elements, a);
  result.AddMember("points", points, a);
  if (snapshot->pid) {  // a window snapshot
    rj::Value window(rj::kObjectType);
    window.AddMember("number", snapshot->windowNumber, a);
    window.AddMember("title", stringValue(windowTitleOf(snapshot->window), a), a);
    result.AddMember("window", window, a);
  }
  if (address) result.AddMember("url", stringValue(*address, a), a);
  return result;
}

}  // namespace orvel
