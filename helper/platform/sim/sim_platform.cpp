// The simulated desktop's system facts, window server, workspace, events, pasteboard and panels.
#include "platform/sim/sim_platform.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "platform/sim/sim_element.h"

namespace orvel::sim {

namespace {
// Keeps the latest kPostedEventLimit entries of a record.
template <typename Entry>
void keep(std::deque<Entry>& log, Entry entry) {
  if (log.size() >= SimPlatform::kPostedEventLimit) log.pop_front();
  log.push_back(std::move(entry));
}
template <typename Entry>
std::vector<Entry> take(std::deque<Entry>& log) {
  std::vector<Entry> taken(log.begin(), log.end());
  log.clear();
  return taken;
}
}  // namespace

SimPlatform::SimPlatform(Desktop desktop) : desktop_(std::move(desktop)) {}
SimPlatform::~SimPlatform() = default;

std::vector<PostedEvent> SimPlatform::postedEvents() {
  std::lock_guard<std::mutex> lock(simLock_);
  return {posted_.begin(), posted_.end()};
}

std::vector<PostedEvent> SimPlatform::takePostedEvents() {
  std::lock_guard<std::mutex> lock(simLock_);
  return take(posted_);
}

std::vector<PostedRecord> SimPlatform::postedRecords() {
  std::lock_guard<std::mutex> lock(simLock_);
  return {records_.begin(), records_.end()};
}
std::vector<PostedRecord> SimPlatform::takePostedRecords() {
  std::lock_guard<std::mutex> lock(simLock_);
  return take(records_);
}
std::vector<OcclusionSwitch> SimPlatform::occlusionSwitches() {
  std::lock_guard<std::mutex> lock(simLock_);
  return {switches_.begin(), switches_.end()};
}
std::vector<OcclusionSwitch> SimPlatform::takeOcclusionSwitches() {
  std::lock_guard<std::mutex> lock(simLock_);
  return take(switches_);
}
std::optional<bool> SimPlatform::occlusionNotifications(std::uint32_t window) {
  std::lock_guard<std::mutex> lock(simLock_);
  const SimWindow* w = desktop_.window(window);
  if (!w) return std::nullopt;
  return w->occlusionNotifications;
}

void SimPlatform::record(PostedEvent event) {
  event.time = mediaTime();
  keep(posted_, std::move(event));
}

// ---- System facts -----------------------------------------------------------------------------

OSVersion SimPlatform::osVersion() { return withDesktop([](Desktop& d) { return d.system.os; }); }
bool SimPlatform::axIsProcessTrusted() { return withDesktop([](Desktop& d) { return d.system.accessibility; }); }
bool SimPlatform::cgPreflightScreenCaptureAccess() {
  return withDesktop([](Desktop& d) { return d.system.screenRecording; });
}
std::optional<ValueDict> SimPlatform::cgSessionCopyCurrentDictionary() {
  return withDesktop([](Desktop& d) { return d.system.session; });
}
double SimPlatform::cgSecondsSinceLastInputEvent() {
  double now = absoluteTime();
  return withDesktop([now](Desktop& d) {
    // A user who keeps typing or moving the pointer gives input at every moment until they stop.
    double last = now < d.system.userBusyUntil ? now : std::max(d.system.lastInputTime, d.system.userBusyUntil);
    return std::max(0.0, now - last);
  });
}

std::optional<int> SimPlatform::aeDeterminePermissionToAutomateTarget(const std::string& bundleId, bool) {
  if (bundleId.empty()) return std::nullopt;  // no target descriptor for an empty identifier
  double now = absoluteTime();
  return withDesktop([&](Desktop& d) -> std::optional<int> {
    bool running = false;
    for (auto& app : d.apps) {
      running = running || (app.info.bundleIdentifier == bundleId && !app.info.terminated && app.listedAt <= now);
    }
    if (!running) return kAEProcessNotFound;
    auto state = d.system.automation.find(bundleId);
    if (state == d.system.automation.end() || state->second == "undetermined") return kAEEventWouldRequireUserConsent;
    return state->second == "granted" ? kAENoError : kAEEventNotPermitted;
  });
}

// The wall clock can be moved (system fact wallClockOffset); the monotonic clocks below cannot.
// Takes simLock_: never call it from inside withDesktop.
double SimPlatform::absoluteTime() {
  double offset = withDesktop([](Desktop& d) { return d.system.wallClockOffset; });
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() + offset;
}
std::uint64_t SimPlatform::uptimeNanoseconds() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}
double SimPlatform::mediaTime() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// ---- Processes and files ----------------------------------------------------------------------

pid_t SimPlatform::ownPid() { return getpid(); }
pid_t SimPlatform::parentPid() { return getppid(); }

bool SimPlatform::processExists(pid_t pid) {
  if (pid == getpid() || pid == getppid()) return true;
  return withDesktop([pid](Desktop& d) {
    const SimApp* app = d.app(pid);
    if (app && !app->info.terminated) return true;
    for (auto& p : d.processes) {
      if (p.pid == pid) return true;
    }
    return false;
  });
}

std::optional<std::string> SimPlatform::processPath(pid_t pid) {
  return withDesktop([pid](Desktop& d) -> std::optional<std::string> {
    for (auto& p : d.processes) {
      if (p.pid == pid) return p.path;
    }
    const SimApp* app = d.app(pid);
    if (!app || app->info.terminated) return std::nullopt;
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
    bool exists = d.folders.count(folder) > 0 || folder == "/";
    for (const auto& k : known) {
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
bool SimPlatform::librarySymbol(const std::string& path, const std::string& symbol) {
  return withDesktop([&](Desktop& d) {
    auto it = d.system.libraries.find(path);
    return it != d.system.libraries.end() && it->second.count(symbol) > 0;
  });
}
bool SimPlatform::axPrivateWindowGetterPresent() {
  return withDesktop([](Desktop& d) { return d.system.privateWindowGetter; });
}

// ---- Window server ----------------------------------------------------------------------------

std::optional<std::vector<WindowRecord>> SimPlatform::cgWindowListCopyWindowInfo(std::uint32_t options,
                                                                                 std::uint32_t relativeTo) {
  std::lock_guard<std::mutex> lock(simLock_);
  if (!desktop_.system.windowListAvailable) return std::nullopt;
  bool onScreenOnly = options & (kWindowListOnScreenOnly | kWindowListOnScreenAboveWindow |
                                 kWindowListOnScreenBelowWindow);
  bool above = options & kWindowListOnScreenAboveWindow;
  bool below = options & kWindowListOnScreenBelowWindow;
  bool including = options & kWindowListIncludingWindow;
  bool noDesktop = options & kWindowListExcludeDesktopElements;
  std::size_t relativeIndex = desktop_.windows.size();
  for (std::size_t i = 0; i < desktop_.windows.size(); ++i) {
    if (desktop_.windows[i].number == relativeTo) relativeIndex = i;
  }
  if ((above || below || (including && !above && !below)) && relativeIndex == desktop_.windows.size()) {
    if (relativeTo != 0 || including) return std::vector<WindowRecord>{};
  }
  std::vector<WindowRecord> records;
  for (std::size_t i = 0; i < desktop_.windows.size(); ++i) {
    const SimWindow& w = desktop_.windows[i];
    if (including && !above && !below) {
      if (i != relativeIndex) continue;
    } else {
      if (onScreenOnly && !w.onScreen) continue;
      if (above && relativeTo && !(i < relativeIndex || (including && i == relativeIndex))) continue;
      if (below && relativeTo && !(i > relativeIndex || (including && i == relativeIndex))) continue;
    }
    if (noDesktop && w.layer < 0) continue;
    WindowRecord r;
    r.number = w.number;
    r.ownerPid = w.owner;
    r.layer = w.layer;
    r.bounds = w.bounds;
    r.alpha = w.alpha;
    r.onScreen = w.onScreen;
    const SimApp* app = desktop_.app(w.owner);
    r.ownerName = w.ownerName ? w.ownerName : (app ? app->info.localizedName : std::nullopt);
    // Without Screen Recording the window server keeps other processes' window names to itself.
    if (desktop_.system.screenRecording || w.owner == getpid()) r.name = w.name;
    records.push_back(std::move(r));
  }
  return records;
}

std::optional<std::vector<std::uint32_t>> SimPlatform::cgGetActiveDisplayList(std::uint32_t maxDisplays) {
  std::lock_guard<std::mutex> lock(simLock_);
  std::vector<std::uint32_t> ids;
  for (auto& d : desktop_.displays) {
    if (ids.size() < maxDisplays) ids.push_back(d.id);
  }
  return ids;
}

std::optional<std::vector<std::uint32_t>> SimPlatform::cgGetDisplaysWithPoint(Point point,
                                                                              std::uint32_t maxDisplays) {
  std::lock_guard<std::mutex> lock(simLock_);
  std::vector<std::uint32_t> ids;
  for (auto& d : desktop_.displays) {
    if (d.bounds.contains(point) && ids.size() < maxDisplays) ids.push_back(d.id);
  }
  return ids;
}

std::uint32_t SimPlatform::cgMainDisplayID() {
  std::lock_guard<std::mutex> lock(simLock_);
  for (auto& d : desktop_.displays) {
    if (d.main) return d.id;
  }
  return 0;
}

Rect SimPlatform::cgDisplayBounds(std::uint32_t display) {
  std::lock_guard<std::mutex> lock(simLock_);
  for (auto& d : desktop_.displays) {
    if (d.id == display) return d.bounds;
  }
  return Rect{};
}

std::optional<DisplayMode> SimPlatform::cgDisplayCopyDisplayMode(std::uint32_t display) {
  std::lock_guard<std::mutex> lock(simLock_);
  for (auto& d : desktop_.displays) {
    if (d.id == display && d.pixelWidth) {
      double scale = d.bounds.width > 0 ? static_cast<double>(*d.pixelWidth) / d.bounds.width : 1;
      return DisplayMode{*d.pixelWidth, static_cast<std::size_t>(d.bounds.height * scale)};
    }
  }
  return std::nullopt;
}

Rect SimPlatform::mainDisplayBounds() {
  for (auto& d : desktop_.displays) {
    if (d.main) return d.bounds;
  }
  return Rect{};
}

// ---- Events -----------------------------------------------------------------------------------

void SimPlatform::cgEventPost(const InputEvent& event) {
  double now = absoluteTime();
  std::lock_guard<std::mutex> lock(simLock_);
  record({PostedEvent::Route::HIDTap, 0, event});
  desktop_.system.lastInputTime = now;  // device-level events count as input
  if (event.type == EventType::MouseMoved || event.type == EventType::LeftMouseDown ||
      event.type == EventType::LeftMouseUp || event.type == EventType::LeftMouseDragged ||
      event.type == EventType::RightMouseDown || event.type == EventType::RightMouseUp) {
    pointer_ = event.location;
  }
}

void SimPlatform::cgEventPostToPid(pid_t pid, const InputEvent& event) {
  std::lock_guard<std::mutex> lock(simLock_);
  record({PostedEvent::Route::ToPid, pid, event});
}

void SimPlatform::slEventPostToPid(pid_t pid, const InputEvent& event) {
  std::lock_guard<std::mutex> lock(simLock_);
  record({PostedEvent::Route::SkyLightToPid, pid, event});
}

Point SimPlatform::cgPointerLocation() { return withDesktop([this](Desktop&) { return pointer_; }); }
void SimPlatform::cgWarpMouseCursorPosition(Point point) {
  withDesktop([&](Desktop&) { pointer_ = point; });
}
void SimPlatform::cgAssociateMouseAndMouseCursorPosition(bool) {}

// ---- Private window-server calls ---------------------------------------------------------------

// What the window server answers for a record it does not deliver (any status but 0 is a failure).
constexpr int kRecordRefused = -50;

// The serial number carries the pid in its low word, so a record can name its target process.
int SimPlatform::getProcessForPID(pid_t pid, ProcessSerialNumber& out) {
  if (!processExists(pid)) return kAEProcessNotFound;
  out = ProcessSerialNumber{0, static_cast<std::uint32_t>(pid)};
  return 0;
}

int SimPlatform::slpsPostEventRecordTo(const ProcessSerialNumber& psn, const std::uint8_t* record248) {
  auto pid = static_cast<pid_t>(psn.low);
  // A serial number of a process that has ended reaches nobody.
  if (psn.high != 0 || !processExists(pid)) return kAEProcessNotFound;
  PostedRecord posted{pid, {}, mediaTime()};
  std::copy(record248, record248 + posted.bytes.size(), posted.bytes.begin());
  std::lock_guard<std::mutex> lock(simLock_);
  const SimApp* app = desktop_.app(pid);
  if (app && app->refusedRecords.count(posted.bytes[8])) return kRecordRefused;
  keep(records_, std::move(posted));
  return 0;
}

int SimPlatform::slsMainConnectionID() { return 1; }

int SimPlatform::slsPackagesEnableWindowOcclusionNotifications(int, std::uint32_t window, bool enable,
                                                               bool* previous) {
  double now = mediaTime();
  std::lock_guard<std::mutex> lock(simLock_);
  SimWindow* w = desktop_.window(window);
  if (!w) return -1;
  if (previous) *previous = w->occlusionNotifications;
  keep(switches_, OcclusionSwitch{window, enable, w->occlusionNotifications, now});
  w->occlusionNotifications = enable;
  return 0;
}

// ---- Workspace --------------------------------------------------------------------------------

std::vector<RunningApp> SimPlatform::runningApplications() {
  double now = absoluteTime();
  std::lock_guard<std::mutex> lock(simLock_);
  std::vector<RunningApp> apps;
  apps.reserve(desktop_.apps.size());
  for (auto& app : desktop_.apps) {
    if (app.listedAt <= now) apps.push_back(app.info);
  }
  return apps;
}

std::optional<RunningApp> SimPlatform::runningApplication(pid_t pid) {
  double now = absoluteTime();
  std::lock_guard<std::mutex> lock(simLock_);
  const SimApp* app = desktop_.app(pid);
  if (!app || app->listedAt > now) return std::nullopt;
  return app->info;
}

std::optional<RunningApp> SimPlatform::frontmostApplication() {
  std::lock_guard<std::mutex> lock(simLock_);
  for (auto& app : desktop_.apps) {
    if (app.info.active && !app.info.terminated) return app.info;
  }
  return std::nullopt;
}

bool SimPlatform::activateApplication(pid_t pid, bool) {
  std::lock_guard<std::mutex> lock(simLock_);
  SimApp* target = desktop_.app(pid);
  if (!target || target->info.terminated) return false;
  for (auto& app : desktop_.apps) app.info.active = app.info.pid == pid;
  target->info.hidden = false;
  return true;
}

bool SimPlatform::terminateApplication(pid_t pid) {
  std::lock_guard<std::mutex> lock(simLock_);
  desktop_.quitRequests.push_back(pid);
  SimApp* app = desktop_.app(pid);
  if (!app || app->info.terminated) return false;
  // The application agrees to quit: it ends and its windows go.
  app->info.terminated = true;
  app->info.active = false;
  auto& windows = desktop_.windows;
  windows.erase(std::remove_if(windows.begin(), windows.end(), [pid](const SimWindow& w) { return w.owner == pid; }),
                windows.end());
  return true;
}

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
    Bundle bundle{path, app.info.bundleIdentifier, {}, {}, {}};
    if (app.info.bundleIdentifier) bundle.infoDictionary["CFBundleIdentifier"] = Value::string(*app.info.bundleIdentifier);
    if (app.info.localizedName) bundle.infoDictionary["CFBundleName"] = Value::string(*app.info.localizedName);
    return bundle;
  }
  return std::nullopt;
}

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

std::vector<std::string> SimPlatform::preferredLocalizations(const std::vector<std::string>& available,
                                                             const std::vector<std::string>& preferred) {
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

std::string SimPlatform::fileDisplayName(const std::string& path) {
  std::lock_guard<std::mutex> lock(simLock_);
  auto it = desktop_.bundles.find(path);
  if (it != desktop_.bundles.end() && it->second.displayName) return *it->second.displayName;
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ---- Pasteboard -------------------------------------------------------------------------------

std::vector<PasteboardItem> SimPlatform::pasteboardItems() {
  return withDesktop([this](Desktop&) { return pasteboard_; });
}
long SimPlatform::pasteboardChangeCount() { return withDesktop([this](Desktop&) { return pasteboardChanges_; }); }
long SimPlatform::pasteboardClear() {
  return withDesktop([this](Desktop&) {
    pasteboard_.clear();
    return ++pasteboardChanges_;
  });
}
bool SimPlatform::pasteboardWriteString(const std::string& text) {
  return withDesktop([&](Desktop&) {
    pasteboard_.push_back(PasteboardItem{{{"public.utf8-plain-text", text}}});
    return true;
  });
}
bool SimPlatform::pasteboardWriteItems(const std::vector<PasteboardItem>& items) {
  return withDesktop([&](Desktop&) {
    pasteboard_.insert(pasteboard_.end(), items.begin(), items.end());
    return true;
  });
}

// The toolkit (the shared application, screens and panels) is in sim_panels.cpp.

}  // namespace orvel::sim
