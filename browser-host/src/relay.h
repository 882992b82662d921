#pragma once

#include "host_state.h"

namespace orvel::browser_host {

// Each read takes at most this much, whichever side it comes from.
inline constexpr std::size_t kReadChunkBytes = 65536;

// Standard input is ready: pass its whole frames to the desktop app, or drop
// them while there is no connection.
Step relay_from_browser(HostState& state);

// The app socket is ready: pass its whole frames to standard output.
Step relay_from_app(HostState& state);

}  // namespace orvel::browser_host
