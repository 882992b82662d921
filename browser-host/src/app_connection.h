#pragma once

#include "host_state.h"

namespace orvel::browser_host {

// How long to leave the desktop app alone after a failed attempt or a lost
// connection, so a missing app costs a key-file read every few seconds.
inline constexpr int kReconnectDelayMs = 3000;

// Connects once the reconnect time has come, and tells the extension.
Step connect_when_due(HostState& state);

// Drops the connection, tells the extension and schedules the next attempt.
Step disconnect(HostState& state);

}  // namespace orvel::browser_host
