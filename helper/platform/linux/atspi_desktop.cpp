// The applications on the accessibility bus, their connections, and the messaging timeouts.
#include "platform/linux/atspi_desktop.h"

#include "platform/linux/atspi_desktop_impl.h"

namespace orvel::linux_desktop {
namespace {

// How long discovery waits for the registry and a new application's connection.
constexpr double kDiscoveryPatience = 2.0;

}  // namespace

// Fails with error set when the bus cannot be reached or the event listener cannot start; the
// listener gets the bus address and this object.
std::unique_ptr<AtspiDesktop> AtspiDesktop::open(XSession& x, std::string& error) {
  std::unique_ptr<AtspiBus> bus = AtspiBus::open(error);
  if (!bus) return nullptr;
  auto desktop = std::make_unique<AtspiDesktopImpl>(x, std::move(bus));
  if (!desktop->startEvents(error)) return nullptr;
  return desktop;
}

AtspiDesktopImpl::AtspiDesktopImpl(XSession& x, std::unique_ptr<AtspiBus> bus) : x_(x), bus_(std::move(bus)) {}

// events_ is reset in the body, before any member is destroyed, since it was started with a
// reference to this object.
AtspiDesktopImpl::~AtspiDesktopImpl() { events_.reset(); }

bool AtspiDesktopImpl::startEvents(std::string& error) {
  events_ = AtspiEvents::start(bus_->address(), *this, error);
  return events_ != nullptr;
}

// The registry is asked before appsLock_ is taken; applications whose pid is unknown (0) are left
// out of the result and of pidNames_.
std::vector<pid_t> AtspiDesktopImpl::applicationPids() {
  std::vector<pid_t> pids;
  auto registered = bus_->applications(kDiscoveryPatience);
  std::lock_guard<std::mutex> lock(appsLock_);
  for (const auto& app : registered) {
    if (app.pid <= 0) continue;
    pids.push_back(app.pid);
    pidNames_.emplace(app.pid, app.busName);
  }
  return pids;
}

std::shared_ptr<AtspiApp> AtspiDesktopImpl::knownApp(const std::string& busName) {
  std::lock_guard<std::mutex> lock(appsLock_);
  auto it = apps_.find(busName);
  return it == apps_.end() ? nullptr : it->second;
}

std::shared_ptr<AtspiApp> AtspiDesktopImpl::appNamed(const std::string& busName) {
  if (auto app = knownApp(busName)) return app;
  // Connected outside the lock: it waits for the application. Two threads may race to connect;
  // the first to store its application wins and the other's connection is dropped.
  SdBusPtr connection = bus_->connectionFor(busName, kDiscoveryPatience);
  if (!connection) return nullptr;
  // Scans pidNames_ for this bus name; 0 means not known yet.
  auto pidOf = [&] {
    std::lock_guard<std::mutex> lock(appsLock_);
    for (const auto& [p, name] : pidNames_) {
      if (name == busName) return p;
    }
    return pid_t{0};
  };
  pid_t pid = pidOf();
  // An unknown pid triggers one fresh registry query; if it is still missing, the application
  // keeps pid 0.
  if (pid == 0) {
    applicationPids();
    pid = pidOf();
  }
  auto app = std::make_shared<AtspiApp>(busName, pid, std::move(connection));
  std::lock_guard<std::mutex> lock(appsLock_);
  // emplace keeps an existing entry, so a racing thread's application is the one returned.
  auto [it, inserted] = apps_.emplace(busName, app);
  return it->second;
}

std::shared_ptr<AtspiApp> AtspiDesktopImpl::appOfPid(pid_t pid) {
  if (pid <= 0) return nullptr;
  std::string busName;
  {
    std::lock_guard<std::mutex> lock(appsLock_);
    if (auto it = pidNames_.find(pid); it != pidNames_.end()) busName = it->second;
  }
  if (busName.empty()) {
    applicationPids();  // the registry may list it by now
    std::lock_guard<std::mutex> lock(appsLock_);
    if (auto it = pidNames_.find(pid); it != pidNames_.end()) busName = it->second;
  }
  if (busName.empty()) return nullptr;
  return appNamed(busName);
}

std::shared_ptr<AtspiApp> AtspiDesktopImpl::appOf(const AtspiElement& element) {
  if (element.app()) return element.app();
  // An element without an application gets one only when it is an application root, looked up by
  // its pid.
  return element.isApplication() ? appOfPid(element.pid()) : nullptr;
}

void AtspiDesktopImpl::forgetApp(const std::string& busName) {
  std::shared_ptr<AtspiApp> app;
  {
    std::lock_guard<std::mutex> lock(appsLock_);
    auto it = apps_.find(busName);
    if (it != apps_.end()) {
      app = it->second;
      apps_.erase(it);
    }
    // Every pid mapped to this bus name is dropped, so a later appOfPid asks the registry again.
    for (auto p = pidNames_.begin(); p != pidNames_.end();) {
      p = p->second == busName ? pidNames_.erase(p) : std::next(p);
    }
  }
  // markGone runs after appsLock_ is released.
  if (app) app->markGone();
}

ElementRef AtspiDesktopImpl::createApplication(pid_t pid) {
  // Made for any process; one with nothing on the bus gives an element whose reads all fail.
  std::shared_ptr<AtspiApp> app = appOfPid(pid);
  return ElementRef(std::make_shared<const AtspiElement>(app, kRootPath, pid));
}

ElementRef AtspiDesktopImpl::createSystemWide() { return AtspiElement::systemWide(); }

// Negative seconds are rejected. The system-wide element sets the default for elements without
// their own timeout; any other element gets its own timeout, and 0 removes it so the default
// applies again.
AXError AtspiDesktopImpl::setMessagingTimeout(const ElementRef& element, float seconds) {
  const AtspiElement* e = atspiElement(element);
  if (!e || seconds < 0) return kAXErrorIllegalArgument;
  std::lock_guard<std::mutex> lock(timeoutLock_);
  if (e->isSystemWide()) {
    // 0 puts back the platform's default.
    defaultTimeout_ = seconds > 0 ? seconds : 6.0;
  } else if (seconds > 0) {
    timeouts_[element] = seconds;
  } else {
    timeouts_.erase(element);
  }
  return kAXErrorSuccess;
}

// An element's own timeout wins; otherwise defaultTimeout_ is used.
double AtspiDesktopImpl::patienceFor(const ElementRef& element) {
  std::lock_guard<std::mutex> lock(timeoutLock_);
  auto it = timeouts_.find(element);
  return it != timeouts_.end() ? it->second : defaultTimeout_;
}

AXError AtspiDesktopImpl::getPid(const ElementRef& element, pid_t& out) {
  const AtspiElement* e = atspiElement(element);
  // The system-wide element belongs to no process, so it has no pid.
  if (!e || e->isSystemWide()) return kAXErrorIllegalArgument;
  out = e->pid();
  return kAXErrorSuccess;
}

}  // namespace orvel::linux_desktop
