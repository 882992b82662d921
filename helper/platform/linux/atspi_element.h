// The accessibility facility's element handle on the Linux desktop: one object of one application
// on the accessibility bus, named by the application's bus name and the object's path (equal
// handles name the same object), or the system-wide element.
//
// Contract: immutable once made; any thread. The handle shares its application (atspi_app.h), so
// a handle outlives the application's registration and its reads then fail as for a gone element.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "platform/linux/atspi_app.h"
#include "platform/value.h"

namespace orvel::linux_desktop {

class AtspiElement final : public ElementHandle {
 public:
  // An object of `app` (null for a process with nothing on the bus: every read of it fails).
  AtspiElement(std::shared_ptr<AtspiApp> app, std::string path, pid_t pid);
  static ElementRef systemWide();

  bool equals(const ElementHandle& other) const override;
  std::size_t hash() const override { return hash_; }

  bool isSystemWide() const { return systemWide_; }
  const std::shared_ptr<AtspiApp>& app() const { return app_; }
  const std::string& path() const { return path_; }
  pid_t pid() const { return pid_; }
  bool isApplication() const;

 private:
  AtspiElement() = default;

  std::shared_ptr<AtspiApp> app_;
  std::string path_;
  pid_t pid_ = 0;
  bool systemWide_ = false;
  std::size_t hash_ = 0;
};

// The handle behind a reference; null for a reference from another backend or an empty one.
const AtspiElement* atspiElement(const ElementRef& ref);
ElementRef makeElement(const std::shared_ptr<AtspiApp>& app, const std::string& path);

}  // namespace orvel::linux_desktop
