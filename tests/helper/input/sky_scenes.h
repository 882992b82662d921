// Short scenes and readers shared by the tests of the window server's background routes.
#pragma once

#include <string>
#include <vector>

#include "platform/sim/sim_platform.h"

namespace orvel::test {

// macOS 26 with every private symbol: editor (pid 10) in the background with window 501 at
// [100, 50, 400, 300]; other (pid 20) frontmost with window 601 off to the side.
inline constexpr const char* kBackgroundEditor = R"({
  "system": {"os": "26.0"},
  "apps": [{"pid": 10, "name": "Editor"}, {"pid": 20, "name": "Other", "active": true}],
  "windows": [{"number": 601, "owner": 20, "bounds": [900, 600, 100, 100]},
              {"number": 501, "owner": 10, "bounds": [100, 50, 400, 300]}]
})";

// Seconds between two arrival times, in milliseconds.
inline double millisBetween(double earlier, double later) { return (later - earlier) * 1000.0; }

}  // namespace orvel::test
