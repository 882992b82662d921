// The simulated desktop's processes and files: which processes exist, their paths, folders of the
// scene's file system and the libraries that can be opened.
#include <unistd.h>

#include "platform/sim/sim_platform.h"

namespace orvel::sim {

pid_t SimPlatform::ownPid() { return getpid(); }
pid_t SimPlatform::parentPid() { return getppid(); }

bool SimPlatform::processExists(pid_t pid) {
  // The helper's own process and its parent exist without any entry for them in the scene.
  if (pid == getpid() || pid == getppid()) return true;
  return withDesktop([pid](Desktop& d) {
    const SimApp* app = d.app(pid);
    // A terminated application does not count here, but a plain process entry with the same pid
    // still makes it exist.
    if (app && !app->info.terminated) return true;
    for (auto& p : d.processes) {
      if (p.pid == pid) return true;
    }
    return false;
  });
}

std::optional<std::string> SimPlatform::processPath(pid_t pid) {
  return withDesktop([pid](Desktop& d) -> std::optional<std::string> {
    // Plain process entries are checked before applications, so a scene can give an application's
    // pid a path of its own.
    for (auto& p : d.processes) {
      if (p.pid == pid) return p.path;
    }
    const SimApp* app = d.app(pid);
    if (!app || app->info.terminated) return std::nullopt;
    // An explicit executable comes first; otherwise the path is built inside the bundle from
    // CFBundleExecutable, else the localized name, else "app": bundle /Applications/X.app with
    // CFBundleExecutable "Y" gives /Applications/X.app/Contents/MacOS/Y.
    if (app->executable) return app->executable;
    if (!app->info.bundlePath) return std::nullopt;
    std::string name = app->info.localizedName.value_or("app");
    auto bundle = d.bundles.find(*app->info.bundlePath);
    if (bundle != d.bundles.end()) {
      auto exe = bundle->second.info.find("CFBundleExecutable");
      if (exe != bundle->second.info.end() && exe->second.asString()) name = *exe->second.asString();
    }
    return *app->info.bundlePath + "/Contents/MacOS/" + name;
  });
}

std::optional<std::vector<std::string>> SimPlatform::listDirectory(const std::string& path) {
  // One trailing slash is dropped except from the root, so "/a/" and "/a" list alike, with prefix
  // "/a/".
  std::string folder = path.size() > 1 && path.back() == '/' ? path.substr(0, path.size() - 1) : path;
  std::string prefix = folder == "/" ? "/" : folder + "/";
  return withDesktop([&](Desktop& d) -> std::optional<std::vector<std::string>> {
    // Everything the scene puts on disk: bundles with their frameworks, folders, executables.
    std::vector<std::string> known;
    for (auto& [bundlePath, bundle] : d.bundles) {
      known.push_back(bundlePath);
      for (auto& fw : bundle.frameworks) known.push_back(bundlePath + "/Contents/Frameworks/" + fw);
    }
    known.insert(known.end(), d.folders.begin(), d.folders.end());
    std::set<std::string> names;
    // A folder exists when the scene names it, when it is the root, or when any known path lies
    // inside it; an existing folder with nothing inside answers an empty list rather than nullopt.
    bool exists = d.folders.count(folder) > 0 || folder == "/";
    for (const auto& k : known) {
      // Skips paths outside the folder and the prefix itself; the first component after the prefix
      // is the listed name, so "/a/b/c" adds "b" to "/a", and the set drops duplicates and sorts.
      if (k.compare(0, prefix.size(), prefix) != 0 || k.size() == prefix.size()) continue;
      exists = true;
      names.insert(k.substr(prefix.size(), k.find('/', prefix.size()) - prefix.size()));
    }
    if (!exists) return std::nullopt;
    return std::vector<std::string>(names.begin(), names.end());
  });
}

std::string SimPlatform::homeDirectory() { return withDesktop([](Desktop& d) { return d.system.home; }); }

bool SimPlatform::libraryOpen(const std::string& path) {
  return withDesktop([&](Desktop& d) { return d.system.libraries.count(path) > 0; });
}
// True only when the library is known and lists the symbol; an unknown library has no symbols.
bool SimPlatform::librarySymbol(const std::string& path, const std::string& symbol) {
  return withDesktop([&](Desktop& d) {
    auto it = d.system.libraries.find(path);
    return it != d.system.libraries.end() && it->second.count(symbol) > 0;
  });
}
bool SimPlatform::axPrivateWindowGetterPresent() {
  return withDesktop([](Desktop& d) { return d.system.privateWindowGetter; });
}

}  // namespace orvel::sim
