/*
 * Collects the names an application goes by and finds running applications by name, bundle
 * identifier, process or screen point. It also turns them into JSON reference records. Name lists
 * come from the app's bundle through bundleNames and addName, and both findRunningApp and appRef
 * rely on them. layerZeroWindows filters the window list for the tie-break in findRunningApp and
 * for the fallback in frontApp. pidAtPoint reads the window list lazily and can share an
 * Unanswered record across the calls of one command.
 */
#include "apps/app_refs.h"

#include <chrono>
#include <thread>

#include "apps/guards.h"
#include "apps/names.h"
#include "ax/readers.h"
#include "ax/windows.h"
#include "platform/accessibility.h"
#include "platform/processes.h"

namespace orvel {
namespace rj = rapidjson;

void addName(NameList& names, const Value& value) {
  const std::string* text = value.asString();
  if (!text) return;
  std::string name = trimBlanks(*text);
  // Trimming comes first, so "Notes.app " with blanks is still listed as "Notes".
  if (pathExtension(name) == "app") name = std::string(withoutExtension(name));
  if (name.empty()) return;
  // A case-insensitive linear scan: the first spelling added wins, so the order in which callers
  // add names sets their preference.
  for (const auto& existing : names) {
    if (equalsIgnoringCase(existing, name)) return;
  }
  names.push_back(std::move(name));
}

std::optional<std::string> localizedAppName(const std::optional<Bundle>& bundle) {
  if (!bundle) return std::nullopt;
  // Only the best match among the bundle's localizations is tried; later choices are never used as
  // a fallback.
  auto chosen = workspace().preferredLocalizations(bundle->localizations, workspace().preferredLanguages());
  if (chosen.empty()) return std::nullopt;
  const std::string& localization = chosen.front();
  std::optional<ValueDict> table;
  // A per-localization InfoPlist.strings table is preferred. Otherwise one InfoPlist.loctable,
  // keyed by localization name, supplies the table.
  auto strings = workspace().bundleResource(bundle->path, "InfoPlist", "strings", localization);
  if (strings && strings->asDictionary()) {
    table = *strings->asDictionary();
  } else if (auto loctable = workspace().bundleResource(bundle->path, "InfoPlist", "loctable", "")) {
    if (const ValueDict* all = loctable->asDictionary()) {
      auto entry = all->find(localization);
      if (entry != all->end() && entry->second.asDictionary()) table = *entry->second.asDictionary();
    }
  }
  if (!table) return std::nullopt;
  auto name = table->find("CFBundleDisplayName");
  // The display name is preferred. If that key exists but is not a string, the lookup ends with
  // nullopt rather than trying the bundle name.
  if (name == table->end()) name = table->find("CFBundleName");
  if (name == table->end() || !name->second.asString()) return std::nullopt;
  return *name->second.asString();
}

NameList bundleNames(const std::optional<Bundle>& bundle, const std::optional<std::string>& firstName) {
  NameList names;
  // The caller's name goes first, so without a bundle the list still holds that one name.
  if (firstName) addName(names, Value::string(*firstName));
  if (!bundle) return names;
  if (auto localized = localizedAppName(bundle)) addName(names, Value::string(*localized));
  for (const char* key : {"CFBundleDisplayName", "CFBundleName"}) {
    auto entry = bundle->infoDictionary.find(key);
    if (entry != bundle->infoDictionary.end()) addName(names, entry->second);
  }
  // The bundle's file name comes last; addName strips its ".app".
  addName(names, Value::string(std::string(lastPathComponent(bundle->path))));
  return names;
}

NameList appNames(const RunningApp& app) {
  std::optional<Bundle> bundle;
  if (app.bundlePath) bundle = workspace().bundleAt(*app.bundlePath);
  return bundleNames(bundle, app.localizedName);
}

std::vector<WindowRecord> layerZeroWindows(std::uint32_t listOption) {
  // Desktop elements are excluded whatever list option the caller passes.
  auto list = windowServer().cgWindowListCopyWindowInfo(listOption | kWindowListExcludeDesktopElements, 0);
  std::vector<WindowRecord> windows;
  if (!list) return windows;
  pid_t self = processes().ownPid();
  for (auto& record : *list) {
    if (record.layer != 0) continue;
    // A window without an alpha counts as 0 and is dropped, as is any window at 0.01 or below.
    if (!(record.alpha.value_or(0) > 0.01)) continue;
    if (record.ownerPid == self) continue;
    if (!record.bounds) continue;
    // For example, a 59 × 400 window is skipped and a 60 × 40 one is kept.
    if (record.bounds->width < 60 || record.bounds->height < 40) continue;
    windows.push_back(std::move(record));
  }
  return windows;
}

std::optional<RunningApp> findRunningApp(const std::string& text) {
  std::string wanted = trimBlanks(text);
  if (wanted.empty()) return std::nullopt;
  std::vector<RunningApp> candidates;
  for (auto& app : workspace().runningApplications()) {
    if (app.activationPolicy == ActivationPolicy::Prohibited || app.terminated) continue;
    // The bundle identifier is compared first. Names, which cost a bundle read each, are built
    // only when it does not match.
    bool matches = app.bundleIdentifier && equalsIgnoringCase(*app.bundleIdentifier, wanted);
    if (!matches) {
      for (const auto& name : appNames(app)) matches = matches || equalsIgnoringCase(name, wanted);
    }
    if (matches) candidates.push_back(std::move(app));
  }
  if (candidates.empty()) return std::nullopt;
  // With several matches, such as two copies of one app, the active one wins. Next comes the owner
  // of the frontmost on-screen window, and last the first in workspace order.
  if (candidates.size() == 1) return candidates.front();
  for (const auto& app : candidates) {
    if (app.active) return app;
  }
  for (const auto& window : layerZeroWindows(kWindowListOnScreenOnly)) {
    for (const auto& app : candidates) {
      if (window.ownerPid == app.pid) return app;
    }
  }
  return candidates.front();
}

std::optional<RunningApp> runningAppForPid(pid_t pid) {
  if (pid <= 0) return std::nullopt;
  if (auto app = workspace().runningApplication(pid)) return app;
  // A process that is starting may exist before the workspace lists it as an application.
  for (int attempt = 0; attempt < 5; ++attempt) {
    // A pid with no process ends the wait at once; otherwise at most five 50 ms pauses follow the
    // first lookup.
    if (!processes().processExists(pid)) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (auto app = workspace().runningApplication(pid)) return app;
  }
  return std::nullopt;
}

std::optional<RunningApp> frontApp() {
  auto front = workspace().frontmostApplication();
  // When Orvel is in front, the owner of the frontmost normal window that is a regular app and not
  // Orvel takes its place. Failing that, the frontmost app is returned as it is, which may be
  // nullopt.
  if (front && !isOrvelPid(front->pid)) return front;
  for (const auto& window : layerZeroWindows(kWindowListOnScreenOnly)) {
    pid_t owner = window.ownerPid.value_or(0);
    if (isOrvelPid(owner)) continue;
    auto app = workspace().runningApplication(owner);
    if (app && app->activationPolicy == ActivationPolicy::Regular) return app;
  }
  return front;
}

rj::Value appRef(const RunningApp& app, rj::Document::AllocatorType& a) {
  NameList names = appNames(app);
  // The shown name is the localized name, else the first collected name, else an empty string.
  std::string name = app.localizedName ? *app.localizedName : (names.empty() ? "" : names.front());
  rj::Value ref(rj::kObjectType);
  ref.AddMember("name", rj::Value(name.c_str(), a), a);
  rj::Value list(rj::kArrayType);
  for (const auto& n : names) list.PushBack(rj::Value(n.c_str(), a), a);
  ref.AddMember("names", list, a);
  // bundleId stays JSON null when the app has none.
  rj::Value bundleId;
  if (app.bundleIdentifier) bundleId.SetString(app.bundleIdentifier->c_str(), a);
  ref.AddMember("bundleId", bundleId, a);
  ref.AddMember("pid", app.pid, a);
  ref.AddMember("front", app.active, a);
  return ref;
}

std::optional<rj::Value> pointAppRef(pid_t pid, rj::Document::AllocatorType& a) {
  if (pid <= 0) return std::nullopt;
  auto app = workspace().runningApplication(pid);
  if (!app) return std::nullopt;
  rj::Value ref = appRef(*app, a);
  ref.RemoveMember("front");
  return ref;
}

std::optional<RunningApp> ownerOfWindow(std::uint32_t windowNumber) {
  auto record = cgWindowInfo(windowNumber);
  // A window with no record or no owner gives pid 0, which runningAppForPid turns into nullopt
  // without waiting.
  return runningAppForPid(record ? record->ownerPid.value_or(0) : 0);
}

namespace {

// The owner of the topmost on-screen window that holds the point, leaving out see-through windows,
// the window server's own and this process's (0 when the record names no owner); nullopt when no
// such window holds the point.
std::optional<pid_t> windowOwnerAt(Point point, pid_t self) {
  auto list = windowServer().cgWindowListCopyWindowInfo(kWindowListOnScreenOnly | kWindowListExcludeDesktopElements, 0);
  if (!list) return std::nullopt;
  for (const auto& record : *list) {
    if (!(record.alpha.value_or(0) > 0.01)) continue;
    // The first record that passes is returned, so the list's order decides which window counts as
    // topmost. The owner name is compared literally.
    if (record.ownerName == "Window Server") continue;
    if (record.ownerPid == self) continue;
    if (!record.bounds || !record.bounds->contains(point)) continue;
    return record.ownerPid.value_or(0);
  }
  return std::nullopt;
}

pid_t pidAt(Point point, pid_t* elementPid, Unanswered* unanswered) {
  pid_t self = processes().ownPid();
  std::optional<std::optional<pid_t>> owner;  // the window list is read once, and only when needed
  auto windowOwner = [&]() -> std::optional<pid_t> {
    if (!owner) owner = windowOwnerAt(point, self);
    return *owner;
  };
  pid_t underElement = 0;
  // The system asks the application of the topmost window there; one that already let a call time
  // out during this command is not asked again.
  if (!unanswered || !unanswered->skips(windowOwner().value_or(0))) {
    ElementRef element;
    AXError result = accessibility().axCopyElementAtPosition(
        accessibility().axCreateSystemWide(), static_cast<float>(point.x), static_cast<float>(point.y), element);
    if (result == kAXErrorSuccess && element) {
      pid_t pid = 0;
      // Elements of this process are ignored and leave underElement at 0.
      if (accessibility().axGetPid(element, pid) == kAXErrorSuccess && pid != self) underElement = pid;
    }
    // The outcome is noted against the window's owner, the same key that skips() is checked with,
    // not against the element's process.
    if (unanswered) unanswered->note(windowOwner().value_or(0), result);
  }
  if (elementPid) *elementPid = underElement;
  // The element's process wins when it is a listed application that may show UI; otherwise the
  // window owner decides.
  if (underElement) {
    auto app = workspace().runningApplication(underElement);
    if (app && app->activationPolicy != ActivationPolicy::Prohibited) return underElement;
  }
  // A window record that names no owner (0) falls back to the element's process, and so does the
  // case of no window at the point.
  if (auto pid = windowOwner()) return *pid ? *pid : underElement;
  return underElement;
}

}  // namespace

// Without an Unanswered record, every call asks the system.
pid_t pidAtPoint(Point point, pid_t* elementPid) { return pidAt(point, elementPid, nullptr); }

pid_t pidAtPoint(Point point, pid_t* elementPid, Unanswered& unanswered) {
  return pidAt(point, elementPid, &unanswered);
}

}  // namespace orvel
