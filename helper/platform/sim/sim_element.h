// How the simulated desktop identifies an accessibility element: the owning process and a serial
// number that is never reused, so a reference to a removed element stays invalid.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>

#include "platform/value.h"

namespace orvel::sim {

class SimElementHandle final : public ElementHandle {
 public:
  SimElementHandle(pid_t pid, std::uint64_t serial, bool systemWide = false)
      : pid_(pid), serial_(serial), systemWide_(systemWide) {}

  bool equals(const ElementHandle& other) const override {
    auto* o = dynamic_cast<const SimElementHandle*>(&other);
    return o && o->pid_ == pid_ && o->serial_ == serial_ && o->systemWide_ == systemWide_;
  }
  std::size_t hash() const override { return std::hash<std::uint64_t>()(serial_) ^ (systemWide_ ? 0x9e37 : 0); }

  pid_t pid() const { return pid_; }
  std::uint64_t serial() const { return serial_; }
  bool systemWide() const { return systemWide_; }

 private:
  pid_t pid_;
  std::uint64_t serial_;
  bool systemWide_;
};

inline ElementRef simElement(pid_t pid, std::uint64_t serial) {
  return ElementRef(std::make_shared<const SimElementHandle>(pid, serial));
}

inline const SimElementHandle* simHandle(const ElementRef& ref) {
  return dynamic_cast<const SimElementHandle*>(ref.handle());
}

}  // namespace orvel::sim
