// The workspace of the Linux desktop. A running application is a process that owns a window the
// window manager lists (the workspace's order is the order the processes started in); its identity
// comes from its desktop entry (desktop_entries.h), matched by the window's class or the program.
// The front application owns the active window. Activating and quitting are acting, not available
// yet: both answer false and change nothing.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>

#include "platform/linux/desktop_entries.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/x_session.h"
#include "platform/text.h"

namespace orvel::linux_desktop {
namespace {

std::string commandName(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(file, name);
  return validUtf8(name);
}

// "de_DE.UTF-8" and "de-DE" both name the localization "de_DE"; "de" stays "de".
std::string localeKey(std::string_view tag) {
  std::string key(tag.substr(0, tag.find_first_of(".@")));
  std::replace(key.begin(), key.end(), '-', '_');
  return key;
}

}  // namespace

std::vector<std::string> LinuxPlatform::preferredLanguages() {
  std::vector<std::string> languages;
  auto add = [&](std::string_view tag) {
    std::string key = localeKey(tag);
    if (key.empty() || key == "C" || key == "POSIX") return;
    std::replace(key.begin(), key.end(), '_', '-');
    if (std::find(languages.begin(), languages.end(), key) == languages.end()) languages.push_back(key);
  };
  if (const char* list = std::getenv("LANGUAGE"); list && *list) {
    std::string_view rest = list;
    while (!rest.empty()) {
      std::size_t colon = rest.find(':');
      add(rest.substr(0, colon));
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (const char* value = std::getenv(name); value && *value) {
      add(value);
      break;
    }
  }
  if (languages.empty()) languages.push_back("en");
  return languages;
}

// For each preferred language, the localization of the same language and region, else of the
// same language; the first language that finds one decides.
std::vector<std::string> LinuxPlatform::preferredLocalizations(const std::vector<std::string>& available,
                                                               const std::vector<std::string>& preferred) {
  for (const auto& language : preferred) {
    std::string wanted = localeKey(language);
    std::string base = wanted.substr(0, wanted.find('_'));
    for (const auto& candidate : {wanted, base}) {
      for (const auto& localization : available) {
        if (localeKey(localization) == candidate) return {localization};
      }
    }
  }
  return {};
}

std::vector<RunningApp> LinuxPlatform::runningApplications() {
  std::optional<std::uint32_t> active = x_->activeWindow();
  const DesktopEntries& entries = desktopEntries();
  std::map<pid_t, RunningApp> apps;  // ordered by pid: the order the processes started in
  std::map<pid_t, bool> ordinary;    // owns a window of the normal layer
  for (const auto& window : x_->clientsFrontToBack()) {
    // Menus and tooltips that no window manager manages come and go with their owner's windows;
    // they never make an application running on their own.
    if (window.pid <= 0 || !window.managed) continue;
    auto [at, added] = apps.try_emplace(window.pid);
    RunningApp& app = at->second;
    if (added) {
      app.pid = window.pid;
      std::string executable = processPath(window.pid).value_or("");
      if (const DesktopEntry* entry = entries.forProcess(window.wmClass, window.wmInstance, executable)) {
        app.bundleIdentifier = entry->id;
        app.bundlePath = DesktopEntries::bundlePath(*entry);
        auto localized = preferredLocalizations(DesktopEntries::bundle(*entry).localizations, preferredLanguages());
        app.localizedName = localized.empty() ? entry->name : entry->localizedNames.at(localized.front());
      } else if (!window.wmClass.empty()) {
        app.localizedName = window.wmClass;
      } else {
        app.localizedName = commandName(window.pid);
      }
      app.terminated = !processExists(window.pid);
    }
    app.active = app.active || (active && *active == window.window);
    ordinary[window.pid] = ordinary[window.pid] || window.layer == 0;
  }
  std::vector<RunningApp> out;
  for (auto& [pid, app] : apps) {
    app.activationPolicy = ordinary[pid] ? ActivationPolicy::Regular : ActivationPolicy::Accessory;
    out.push_back(std::move(app));
  }
  return out;
}

std::optional<RunningApp> LinuxPlatform::runningApplication(pid_t pid) {
  for (auto& app : runningApplications()) {
    if (app.pid == pid) return app;
  }
  return std::nullopt;
}

std::optional<RunningApp> LinuxPlatform::frontmostApplication() {
  for (auto& app : runningApplications()) {
    if (app.active) return app;
  }
  return std::nullopt;
}

bool LinuxPlatform::activateApplication(pid_t, bool) { return false; }
bool LinuxPlatform::terminateApplication(pid_t) { return false; }

std::optional<std::string> LinuxPlatform::applicationPathForBundleIdentifier(const std::string& bundleId) {
  const DesktopEntry* entry = desktopEntries().byId(bundleId);
  if (!entry) return std::nullopt;
  return DesktopEntries::bundlePath(*entry);
}

std::optional<std::string> LinuxPlatform::applicationPathToOpenURL(const std::string& url) {
  std::size_t colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return std::nullopt;
  const DesktopEntry* entry = desktopEntries().forScheme(url.substr(0, colon));
  if (!entry) return std::nullopt;
  return DesktopEntries::bundlePath(*entry);
}

std::optional<Bundle> LinuxPlatform::bundleAt(const std::string& path) {
  const DesktopEntry* entry = desktopEntries().byBundlePath(path);
  if (!entry) return std::nullopt;
  return DesktopEntries::bundle(*entry);
}

// An entry's localized names stand for the bundle's localized "InfoPlist" strings.
std::optional<Value> LinuxPlatform::bundleResource(const std::string& bundlePath, const std::string& name,
                                                   const std::string& type, const std::string& localization) {
  if (name != "InfoPlist" || type != "strings") return std::nullopt;
  const DesktopEntry* entry = desktopEntries().byBundlePath(bundlePath);
  if (!entry) return std::nullopt;
  auto localized = entry->localizedNames.find(localization);
  if (localized == entry->localizedNames.end()) return std::nullopt;
  ValueDict strings;
  strings.emplace("CFBundleDisplayName", Value::string(localized->second));
  return Value::dictionary(std::move(strings));
}

std::string LinuxPlatform::fileDisplayName(const std::string& path) {
  if (const DesktopEntry* entry = desktopEntries().byBundlePath(path)) return entry->name;
  std::string_view name = path;
  while (name.size() > 1 && name.back() == '/') name.remove_suffix(1);
  return validUtf8(name.substr(name.rfind('/') + 1));
}

}  // namespace orvel::linux_desktop
