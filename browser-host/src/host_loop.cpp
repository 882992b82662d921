/*
 * Runs the host as one loop. Each turn tries a reconnect if one is due, then polls standard input
 * and, while connected, the app socket. It then relays whichever side is ready, browser first.
 */
#include "host_loop.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <unistd.h>

#include "app_connection.h"
#include "monotonic_clock.h"
#include "relay.h"

namespace orvel::browser_host {
namespace {

int poll_timeout_ms(const HostState& state) {
  // While connected, poll waits without limit. Otherwise it wakes when the next attempt is due:
  // 1200 ms left gives 1200, and an overdue time gives 0.
  if (state.connected()) return -1;
  const std::int64_t left = state.reconnect_at_ms - monotonic_ms();
  return static_cast<int>(std::clamp<std::int64_t>(left, 0, kReconnectDelayMs));
}

}  // namespace

int run_host(HostState& state) {
  for (;;) {
    if (connect_when_due(state) == Step::browser_gone) return kExitBrowserGone;

    pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {state.app_fd, POLLIN, 0}};
    // While disconnected, app_fd is -1, so only standard input is watched.
    const nfds_t count = state.connected() ? 2 : 1;
    if (::poll(watched, count, poll_timeout_ms(state)) < 0) {
      if (errno == EINTR) continue;
      return kExitFatal;
    }

    Step step = Step::carry_on;
    if (watched[0].revents != 0) step = relay_from_browser(state);
    // The browser side may have just lost the connection; the socket's
    // readiness then belongs to a descriptor that is already closed.
    const bool socket_still_ours = count == 2 && state.connected();
    if (step == Step::carry_on && socket_still_ours && watched[1].revents != 0) {
      step = relay_from_app(state);
    }
    switch (step) {
      case Step::carry_on:
      case Step::next_turn: break;
      case Step::browser_gone: return kExitBrowserGone;
      case Step::fatal: return kExitFatal;
    }
  }
}

}  // namespace orvel::browser_host
