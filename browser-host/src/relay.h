#pragma once

#include <cstddef>

#include "host_state.h"

namespace orvel::browser_host {

// Each read takes at most this much, whichever side it comes from.
inline constexpr std::size_t kReadChunkBytes = 65536;

// Whole frames go out straight from the buffer they were read into, and the
// whole frames of one read go out in a single write: each is still passed on
// whole and in order, but small frames then cost a system call per read
// rather than one per frame.

// Standard input is ready: pass its whole frames to the desktop app, or drop
// them while there is no connection.
Step relay_from_browser(HostState& state);

// The app socket is ready: pass its whole frames to standard output.
Step relay_from_app(HostState& state);

}  // namespace orvel::browser_host
