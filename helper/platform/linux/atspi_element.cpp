/*
 * Builds, compares and hashes element handles. Two handles are equal when both are the system-wide
 * element, or when they share a path and also share either an application bus name or, when
 * neither has an application, a process id. The hash mixes the same parts, so equal handles hash
 * alike.
 */
#include "platform/linux/atspi_element.h"

#include <functional>

namespace orvel::linux_desktop {

AtspiElement::AtspiElement(std::shared_ptr<AtspiApp> app, std::string path, pid_t pid)
    : app_(std::move(app)), path_(std::move(path)), pid_(pid) {
  // A handle without an application hashes by pid, because equals compares pids only when both
  // sides lack an application.
  std::size_t bus = app_ ? std::hash<std::string>{}(app_->busName()) : std::hash<pid_t>{}(pid_);
  hash_ = bus ^ (std::hash<std::string>{}(path_) * 1099511628211u);
}

ElementRef AtspiElement::systemWide() {
  // One instance, built on the first call and shared by every later call.
  static const std::shared_ptr<const AtspiElement> element = [] {
    std::shared_ptr<AtspiElement> e(new AtspiElement());
    e->systemWide_ = true;
    e->hash_ = 0x5157u;
    return e;
  }();
  return ElementRef(element);
}

bool AtspiElement::equals(const ElementHandle& other) const {
  const auto* e = dynamic_cast<const AtspiElement*>(&other);
  if (!e) return false;
  if (systemWide_ || e->systemWide_) return systemWide_ == e->systemWide_;
  if (path_ != e->path_) return false;
  if (app_ && e->app_) return app_->busName() == e->app_->busName();
  return !app_ && !e->app_ && pid_ == e->pid_;
}

bool AtspiElement::isApplication() const { return !systemWide_ && path_ == kRootPath; }

const AtspiElement* atspiElement(const ElementRef& ref) {
  return ref ? dynamic_cast<const AtspiElement*>(ref.handle()) : nullptr;
}

ElementRef makeElement(const std::shared_ptr<AtspiApp>& app, const std::string& path) {
  return ElementRef(std::make_shared<const AtspiElement>(app, path, app ? app->pid() : 0));
}

}  // namespace orvel::linux_desktop
