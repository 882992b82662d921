#pragma once

#include <cstdint>

#include "frame_buffer.h"

namespace orvel::browser_host {

// Everything the host keeps between loop turns.
struct HostState {
  const char* socket_path = nullptr;
  const char* key_file_path = nullptr;
  int app_fd = -1;  // -1 while disconnected
  // Monotonic milliseconds before which no connection is attempted.
  std::int64_t reconnect_at_ms = 0;
  FrameBuffer from_browser;
  FrameBuffer from_app;

  bool connected() const { return app_fd >= 0; }
};

// How a piece of a loop turn ended.
enum class Step {
  carry_on,      // go on with this turn
  next_turn,     // interrupted by a signal: start the turn over
  browser_gone,  // standard input ended or standard output broke
  fatal,         // nothing sensible left to do
};

}  // namespace orvel::browser_host
