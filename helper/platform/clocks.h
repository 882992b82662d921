// Clocks: wall-clock time for deadlines that cross processes, monotonic time for intervals.
//
// Contract: any thread; never blocks.
#pragma once

#include <cstdint>

namespace orvel {

class Clocks {
 public:
  virtual double absoluteTime() = 0;              // wall-clock seconds
  virtual std::uint64_t uptimeNanoseconds() = 0;  // monotonic
  virtual double mediaTime() = 0;                 // monotonic seconds

 protected:
  // The installed platform owns its facilities; nobody deletes one through this interface.
  virtual ~Clocks() = default;
};

// The installed backend's clocks.
Clocks& clocks();

}  // namespace orvel
