#include "observe/peek_command.h"

#include <optional>
#include <vector>

#include "apps/app_refs.h"
#include "apps/guards.h"
#include "apps/own_site.h"
#include "ax/identity.h"
#include "ax/readers.h"
#include "ax/walk_text.h"
#include "observe/peek_args.h"
#include "observe/snapshot_element.h"
#include "observe/snapshot_store.h"
#include "platform/accessibility.h"
#include "platform/ax_names.h"
#include "platform/site_address.h"

namespace orvel {
namespace rj = rapidjson;

namespace {

rj::Value text(const std::string& s, rj::Document::AllocatorType& a) {
  return rj::Value(s.data(), static_cast<rj::SizeType>(s.size()), a);
}

// The snapshot the request names, or nothing with `err` set.
SnapshotRef chooseSnapshot(const PeekArgs& request, ErrorValue& err) {
  const std::optional<std::string>& app = request.app;
  if (request.snapshot) {
    SnapshotRef s = snapshotGet(*request.snapshot);
    if (!s) err = uiFail("snapshot-gone", "That snapshot is gone; look again with computer_look");
    return s;
  }
  if (!app) {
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

// The element's current value as peek shows it: text or a number's decimal text, cut to 200.
std::optional<std::string> shownValue(const ElementRef& element) {
  auto value = axValueText(element);
  if (!value) return std::nullopt;
  return cutUtf16(*value, kPeekValueLimit);
}

}  // namespace

Result cmdPeek(const rj::Value& args, ErrorValue& err) {
  const PeekArgs request = readPeekArgs(args);
  SnapshotRef snapshot = chooseSnapshot(request, err);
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
  for (const PeekElement& asked : request.elements) {
    std::optional<std::int64_t> n = asked.number();
    rj::Value record(rj::kObjectType);
    record.AddMember("n", numberJson(asked.asked), a);
    ElementRef e = n ? snapshotElement(*snapshot, *n) : ElementRef();
    if (!e) {
      record.AddMember("stale", true, a);
      elements.PushBack(record, a);
      continue;
    }
    if (axElementOnOrvelSite(e, &elementAddress)) ownSite = true;
    std::size_t i = static_cast<std::size_t>(*n - 1);
    const std::string& role = snapshot->roles[i];
    record.AddMember("role", text(role, a), a);
    record.AddMember("name", text(snapshot->names[i], a), a);
    bool secure = role == kAXSecureTextFieldRole ||
                  axString(axAttribute(e, kAXSubroleAttribute)) == std::string(kAXSecureTextFieldRole);
    if (!secure) {
      if (auto value = shownValue(e)) record.AddMember("value", text(*value, a), a);
    }
    elements.PushBack(record, a);
  }

  rj::Value points(rj::kArrayType);
  std::vector<pid_t> pointOwners;  // the pid of each point record's `app`, 0 when it has none
  std::optional<std::string> pointAddress;
  for (const PeekPoint& asked : request.points) {
    Point screen = snapshotPoint(*snapshot, asDouble(asked.x), asDouble(asked.y));
    rj::Value record(rj::kObjectType);
    record.AddMember("x", numberJson(asked.x), a);
    record.AddMember("y", numberJson(asked.y), a);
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
        record.AddMember("role", text(*role, a), a);
        record.AddMember("name", text(name, a), a);
      }
      std::optional<std::string> address;
      if (axElementOnOrvelSite(hit, &address)) ownSite = true;
      if (address) {
        record.AddMember("url", text(*address, a), a);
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
    window.AddMember("title", text(windowTitleOf(snapshot->window), a), a);
    result.AddMember("window", window, a);
  }
  if (address) result.AddMember("url", text(*address, a), a);
  return result;
}

}  // namespace orvel
