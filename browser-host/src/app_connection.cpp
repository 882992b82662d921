/*
 * Handles the host's side of the app connection. connect_when_due makes one attempt once
 * reconnect_at_ms has passed, and disconnect closes the socket. Each reports the change to the
 * extension as a status frame on standard output, and each sets the next attempt time after a
 * failure or a loss.
 */
#include "app_connection.h"

#include <string_view>
#include <unistd.h>

#include "app_socket.h"
#include "blocking_write.h"
#include "monotonic_clock.h"

namespace orvel::browser_host {
namespace {

constexpr std::string_view kConnectedStatus = R"({"type":"status","connected":true})";
constexpr std::string_view kDisconnectedStatus = R"({"type":"status","connected":false})";

void schedule_reconnect(HostState& state) {
  state.reconnect_at_ms = monotonic_ms() + kReconnectDelayMs;
}

}  // namespace

Step connect_when_due(HostState& state) {
  // Returns at once while connected or before the due time, so the loop can call it on every turn.
  if (state.connected() || monotonic_ms() < state.reconnect_at_ms) return Step::carry_on;
  state.app_fd = connect_to_app(state.socket_path, state.key_file_path);
  if (!state.connected()) {
    schedule_reconnect(state);
    return Step::carry_on;
  }
  if (write_frame(STDOUT_FILENO, kConnectedStatus) != 0) return Step::browser_gone;
  return Step::carry_on;
}

Step disconnect(HostState& state) {
  ::close(state.app_fd);
  state.app_fd = -1;
  if (write_frame(STDOUT_FILENO, kDisconnectedStatus) != 0) return Step::browser_gone;
  schedule_reconnect(state);
  // A frame half received from the old connection must not prefix the new one's.
  state.from_app.clear();
  return Step::carry_on;
}

}  // namespace orvel::browser_host
