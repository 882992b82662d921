#pragma once

#include "host_state.h"

namespace orvel::browser_host {

inline constexpr int kExitBrowserGone = 0;
inline constexpr int kExitFatal = 1;

// Relays frames until the browser goes away or something fatal happens.
// Returns the program's exit status.
int run_host(HostState& state);

}  // namespace orvel::browser_host
