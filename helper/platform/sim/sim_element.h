// How the simulated desktop identifies an accessibility element: the owning process and a serial
// number that is never reused, so a reference to a removed element stays invalid.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <typeinfo>

#include "platform/value.h"

namespace orvel::sim {

class SimElementHandle final : public ElementHandle {
 public:
  SimElementHandle(pid_t pid, std::uint64_t serial, bool systemWide = false)
      : pid_(pid), serial_(serial), systemWide_(systemWide) {}

  bool equals(const ElementHandle& other) const override {
    if (typeid(other) != typeid(SimElementHandle)) return false;
    auto& o = static_cast<const SimElementHandle&>(other);
    return o.pid_ == pid_ && o.serial_ == serial_ && o.systemWide_ == systemWide_;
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

// The desktop's handle behind a reference, or null for a reference it did not make. The class is
// final, so comparing the exact type settles it without a full dynamic cast (every call on an
// element starts here).
inline const SimElementHandle* simHandle(const ElementRef& ref) {
  const ElementHandle* handle = ref.handle();
  if (!handle || typeid(*handle) != typeid(SimElementHandle)) return nullptr;
  return static_cast<const SimElementHandle*>(handle);
}

}  // namespace orvel::sim
