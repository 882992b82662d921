#pragma once

#include <cstdint>
#include <time.h>

namespace orvel::browser_host {

// Milliseconds on a clock that wall-clock changes cannot move.
inline std::int64_t monotonic_ms() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

}  // namespace orvel::browser_host
