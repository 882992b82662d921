// orvel-browser-host: the browser extension's native-messaging host. It relays
// frames between the browser (standard input and output) and the desktop app
// (a Unix-domain socket), reconnecting whenever the app goes away.

#include <csignal>
#include <unistd.h>

#include "host_loop.h"
#include "host_state.h"
#include "pipe_capacity.h"

namespace {
constexpr int kExitUsage = 2;
}  // namespace

int main(int argc, char** argv) {
  // Browsers add arguments of their own; only the first two are ours.
  if (argc < 3) return kExitUsage;

  // A peer that went away must show up as a failed write, not kill us.
  std::signal(SIGPIPE, SIG_IGN);

  orvel::browser_host::widen_pipe(STDIN_FILENO);
  orvel::browser_host::widen_pipe(STDOUT_FILENO);

  orvel::browser_host::HostState state;
  state.socket_path = argv[1];
  state.key_file_path = argv[2];
  return orvel::browser_host::run_host(state);
}
