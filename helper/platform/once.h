// Process-wide tables built once on first use and then only read. "Once" is per installed
// platform, so that tests which install a new desktop get fresh tables; in the programs the
// platform is installed once and the table is built exactly once.
#pragma once

#include <memory>
#include <mutex>

#include "platform/generation.h"

namespace orvel {

template <typename T>
class OncePerPlatform {
 public:
  // Builds the value with `make` on the first call (other callers wait for it), then returns it.
  template <typename Make>
  const T& get(Make&& make) {
    std::lock_guard<std::mutex> lock(buildLock_);
    std::uint64_t now = platformGeneration();
    if (!value_ || generation_ != now) {
      value_ = std::make_shared<const T>(make());
      generation_ = now;
    }
    return *value_;
  }

 private:
  std::mutex buildLock_;  // held while the value is checked or built
  std::shared_ptr<const T> value_;
  std::uint64_t generation_ = 0;
};

}  // namespace orvel
