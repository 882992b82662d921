// The simulated desktop's workspace: running applications, activating and quitting them, bundles,
// their resources and the user's languages.
#include <algorithm>

#include "platform/sim/sim_platform.h"
#include "platform/sim/sim_window_order.h"

namespace orvel::sim {

// The clock is read before the lock is taken. An app is listed only once its listedAt time has
// come and only until it has exited, so a scene can make apps appear late.
std::vector<RunningApp> SimPlatform::runningApplications() {
  double now = absoluteTime();
  std::lock_guard<std::mutex> lock(simLock_);
  std::vector<RunningApp> apps;
  apps.reserve(desktop_.apps.size());
  for (auto& app : desktop_.apps) {
    if (app.listedAt <= now && !app.exited) apps.push_back(app.info);
  }
  return apps;
}

// Applies the same visibility rule as runningApplications, for one pid.
std::optional<RunningApp> SimPlatform::runningApplication(pid_t pid) {
  double now = absoluteTime();
  std::lock_guard<std::mutex> lock(simLock_);
  const SimApp* app = desktop_.app(pid);
  if (!app || app->listedAt > now || app->exited) return std::nullopt;
  return app->info;
}

// Returns the first app in scene order that is flagged active and not terminated. It does not look
// at listedAt or exited, unlike the two calls above.
std::optional<RunningApp> SimPlatform::frontmostApplication() {
  std::lock_guard<std::mutex> lock(simLock_);
  for (auto& app : desktop_.apps) {
    if (app.info.active && !app.info.terminated) return app.info;
  }
  return std::nullopt;
}

// Returns false only for an unknown or terminated pid.
bool SimPlatform::activateApplication(pid_t pid, bool allWindows) {
  std::lock_guard<std::mutex> lock(simLock_);
  SimApp* target = desktop_.app(pid);
  if (!target || target->info.terminated) return false;
  // The request is taken either way; an application that does not come forward ignores it.
  if (target->comesForward) bringAppForward(desktop_, *target, allWindows);
  return true;
}

bool SimPlatform::terminateApplication(pid_t pid) {
  std::lock_guard<std::mutex> lock(simLock_);
  // Every request is recorded before the checks, even for a pid that does not exist or has already
  // quit.
  desktop_.quitRequests.push_back(pid);
  SimApp* app = desktop_.app(pid);
  if (!app || app->info.terminated) return false;
  // The application agrees to quit: it ends, its windows go, and the workspace forgets it.
  bool wasActive = app->info.active;
  app->info.terminated = true;
  app->info.active = false;
  app->exited = true;
  auto& windows = desktop_.windows;
  // Removes every window the app owns in one erase-remove pass, so the window list stops showing
  // them.
  windows.erase(std::remove_if(windows.begin(), windows.end(), [pid](const SimWindow& w) { return w.owner == pid; }),
                windows.end());
  // Activation is handed on only when the quitting app held it.
  if (wasActive) passActivationOn(desktop_, pid);
  return true;
}

// Scene bundles are searched first, then running apps that carry a bundle path. When two bundles
// share an id, the first in desktop_.bundles' iteration order wins.
std::optional<std::string> SimPlatform::applicationPathForBundleIdentifier(const std::string& bundleId) {
  std::lock_guard<std::mutex> lock(simLock_);
  for (auto& [path, bundle] : desktop_.bundles) {
    if (bundle.bundleId == bundleId) return path;
  }
  for (auto& app : desktop_.apps) {
    if (app.info.bundleIdentifier == bundleId && app.info.bundlePath) return app.info.bundlePath;
  }
  return std::nullopt;
}

// The URL itself is ignored: every URL maps to the scene's default browser, which is looked up by
// its bundle id.
std::optional<std::string> SimPlatform::applicationPathToOpenURL(const std::string&) {
  auto browser = withDesktop([](Desktop& d) { return d.system.defaultBrowser; });
  if (!browser) return std::nullopt;
  return applicationPathForBundleIdentifier(*browser);
}

std::optional<Bundle> SimPlatform::bundleAt(const std::string& path) {
  std::lock_guard<std::mutex> lock(simLock_);
  auto it = desktop_.bundles.find(path);
  if (it != desktop_.bundles.end()) {
    const SimBundle& b = it->second;
    return Bundle{path, b.bundleId, b.info, b.localizedInfo, b.localizations};
  }
  // A running application's bundle that the scene does not describe has the basic keys only.
  for (auto& app : desktop_.apps) {
    if (app.info.bundlePath != path) continue;
    // Only the identifier and name keys are filled, and only from what the running app knows.
    Bundle bundle{path, app.info.bundleIdentifier, {}, {}, {}};
    if (app.info.bundleIdentifier) bundle.infoDictionary["CFBundleIdentifier"] = Value::string(*app.info.bundleIdentifier);
    if (app.info.localizedName) bundle.infoDictionary["CFBundleName"] = Value::string(*app.info.localizedName);
    return bundle;
  }
  return std::nullopt;
}

// A scene bundle has only the InfoPlist resource. Type "loctable" gives the bundle's loctable,
// type "strings" the table for the given localization, and any other name or type gives nullopt.
std::optional<Value> SimPlatform::bundleResource(const std::string& bundlePath, const std::string& name,
                                                 const std::string& type, const std::string& localization) {
  std::lock_guard<std::mutex> lock(simLock_);
  auto it = desktop_.bundles.find(bundlePath);
  if (it == desktop_.bundles.end() || name != "InfoPlist") return std::nullopt;
  if (type == "loctable") return it->second.loctable;
  if (type != "strings") return std::nullopt;
  auto table = it->second.strings.find(localization);
  if (table == it->second.strings.end()) return std::nullopt;
  return table->second;
}

std::vector<std::string> SimPlatform::preferredLanguages() {
  return withDesktop([](Desktop& d) { return d.system.languages; });
}

// Each preferred tag is tried in turn: first an exact match, then a match on the language part, so
// preferred "fr-CA" with available {"de", "fr"} picks "fr". Only when no preferred tag matches are
// "en", "English" and "Base" tried, then the first available one. An empty available list gives an
// empty result, and at most one tag is ever returned.
std::vector<std::string> SimPlatform::preferredLocalizations(const std::vector<std::string>& available,
                                                             const std::vector<std::string>& preferred) {
  // The language part is everything before the first hyphen or underscore, so "zh_Hans" and
  // "zh-TW" both give "zh"; a tag with no separator is kept whole.
  auto language = [](const std::string& tag) { return tag.substr(0, tag.find_first_of("-_")); };
  for (const auto& want : preferred) {
    for (const auto& have : available) {
      if (have == want) return {have};
    }
    for (const auto& have : available) {
      if (language(have) == language(want)) return {have};
    }
  }
  for (const char* fallback : {"en", "English", "Base"}) {
    for (const auto& have : available) {
      if (have == fallback) return {have};
    }
  }
  if (!available.empty()) return {available.front()};
  return {};
}

// A scene bundle's displayName wins. Otherwise the last path component is used, so
// "/Applications/Foo.app" gives "Foo.app" and a path ending in a slash gives the empty string.
std::string SimPlatform::fileDisplayName(const std::string& path) {
  std::lock_guard<std::mutex> lock(simLock_);
  auto it = desktop_.bundles.find(path);
  if (it != desktop_.bundles.end() && it->second.displayName) return *it->second.displayName;
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace orvel::sim
