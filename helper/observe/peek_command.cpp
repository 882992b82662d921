#include "observe/peek_command.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "apps/app_refs.h"
#include "apps/guards.h"
#include "apps/own_site.h"
#include "ax/identity.h"
#include "ax/readers.h"
#include "ax/walk_text.h"
#include "job/job.h"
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
std::optional<std::string> shownValue(const ElementRef& element, Unanswered& unanswered) {
  auto value = axValueText(element, unanswered);
  if (!value) return std::nullopt;
  return cutUtf16(*value, kPeekValueLimit);
}

// A cancel or the deadline ends the peek between its elements and points.
bool stopped(ErrorValue& err) {
  auto word = jobInterrupt();
  if (word) err = uiFail(*word, "stopped while checking the elements and points");
  return word.has_value();
}

// The wait that serve sets for every accessibility call when it starts.
constexpr double kProcessWideWait = 0.5;

// While it lives, calls on the element wait for its application no longer than the command has
// left, so that an application that does not answer cannot carry the peek past its deadline; the
// wait runs a few milliseconds past it, so that the deadline has passed when such a call returns.
// Gone, it gives the element back the process-wide wait. Work queue only.
class WaitWithinBudget {
 public:
  explicit WaitWithinBudget(const ElementRef& element) {
    double left = jobSecondsLeft() + kPastDeadline;
    if (!element || left >= kProcessWideWait) return;
    element_ = element;
    accessibility().axSetMessagingTimeout(element_, static_cast<float>(std::max(left, kPastDeadline)));
  }
  ~WaitWithinBudget() {
    if (element_) accessibility().axSetMessagingTimeout(element_, 0);  // 0: the process-wide wait
  }
  WaitWithinBudget(const WaitWithinBudget&) = delete;
  WaitWithinBudget& operator=(const WaitWithinBudget&) = delete;

 private:
  static constexpr double kPastDeadline = 0.005;
  ElementRef element_;
};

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
  // An application that lets one call time out is asked nothing more during this peek: what it
  // would have answered shows as unread (a stale element, a point without an element).
  Unanswered unanswered;

  rj::Value elements(rj::kArrayType);
  for (const PeekElement& asked : request.elements) {
    if (stopped(err)) return std::nullopt;
    std::optional<std::int64_t> n = asked.number();
    rj::Value record(rj::kObjectType);
    record.AddMember("n", numberJson(asked.asked), a);
    bool numbered = n && *n > 0 && static_cast<std::uint64_t>(*n) <= snapshot->elements.size();
    WaitWithinBudget wait(numbered ? snapshot->elements[static_cast<std::size_t>(*n - 1)] : ElementRef());
    ElementRef e = numbered ? snapshotElement(*snapshot, *n, unanswered) : ElementRef();
    if (!e) {
      record.AddMember("stale", true, a);
      elements.PushBack(record, a);
      continue;
    }
    if (axElementOnOrvelSite(e, &elementAddress, unanswered)) ownSite = true;
    std::size_t i = static_cast<std::size_t>(*n - 1);
    const std::string& role = snapshot->roles[i];
    record.AddMember("role", text(role, a), a);
    record.AddMember("name", text(snapshot->names[i], a), a);
    bool secure = role == kAXSecureTextFieldRole ||
                  axString(axAttribute(e, kAXSubroleAttribute, unanswered)) == std::string(kAXSecureTextFieldRole);
    if (!secure) {
      if (auto value = shownValue(e, unanswered)) record.AddMember("value", text(*value, a), a);
    }
    elements.PushBack(record, a);
  }

  rj::Value points(rj::kArrayType);
  std::vector<pid_t> pointOwners;  // the pid of each point record's `app`, 0 when it has none
  std::optional<std::string> pointAddress;
  for (const PeekPoint& asked : request.points) {
    if (stopped(err)) return std::nullopt;
    Point screen;
    {
      WaitWithinBudget wait(snapshot->window);
      screen = snapshotPoint(*snapshot, asDouble(asked.x), asDouble(asked.y), unanswered);
    }
    rj::Value record(rj::kObjectType);
    record.AddMember("x", numberJson(asked.x), a);
    record.AddMember("y", numberJson(asked.y), a);
    pid_t owner = snapshot->pid;
    if (!snapshot->pid) {
      pid_t elementPid = 0;
      owner = pidAtPoint(screen, &elementPid, unanswered);
      if (isOrvelPid(owner) || isOrvelPid(elementPid)) ownApp = true;
    }
    ElementRef on = snapshot->pid ? accessibility().axCreateApplication(snapshot->pid)
                                  : accessibility().axCreateSystemWide();
    ElementRef hit;
    if (!unanswered.skips(owner)) {
      // The system-wide element's wait is every element's: only an application's own can be cut.
      WaitWithinBudget wait(snapshot->pid ? on : ElementRef());
      AXError found = accessibility().axCopyElementAtPosition(on, static_cast<float>(screen.x),
                                                              static_cast<float>(screen.y), hit);
      unanswered.note(owner, found);
      if (found != kAXErrorSuccess) hit = ElementRef();
    }
    if (hit) {
      WaitWithinBudget wait(hit);
      std::optional<std::string> role;
      std::string name, description;
      if (axIdentity(hit, role, name, description, unanswered)) {
        if (name.empty() && role == "AXRow") name = axRowLabel(hit, unanswered);
        record.AddMember("role", text(*role, a), a);
        record.AddMember("name", text(name, a), a);
      }
      std::optional<std::string> address;
      if (axElementOnOrvelSite(hit, &address, unanswered)) ownSite = true;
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

  std::optional<std::string> windowTitle;  // a window snapshot's title now
  if (snapshot->pid) {
    WaitWithinBudget wait(snapshot->window);
    windowTitle = axString(axAttribute(snapshot->window, kAXTitleAttribute, unanswered)).value_or("");
  }
  if (stopped(err)) return std::nullopt;  // a read cut at the deadline is no answer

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
  if (windowTitle) {  // a window snapshot
    rj::Value window(rj::kObjectType);
    window.AddMember("number", snapshot->windowNumber, a);
    window.AddMember("title", text(*windowTitle, a), a);
    result.AddMember("window", window, a);
  }
  if (address) result.AddMember("url", text(*address, a), a);
  return result;
}

}  // namespace orvel
