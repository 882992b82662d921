// orvel-browser-host: the browser extension's native-messaging host. It relays
// frames between the browser (standard input and output) and the desktop app
// (a Unix-domain socket), reconnecting whenever the app goes away.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "host_loop.h"
#include "host_state.h"
#include "pipe_capacity.h"

namespace {
constexpr int kExitUsage = 2;
constexpr int kExitSetupFailed = 1;

// Opens /dev/null onto each of descriptors 0-2 that the browser left closed. Otherwise the app's
// socket could become descriptor 0 or 1, and the host would relay the app's frames back to the app.
bool reserve_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int null_fd = open("/dev/null", O_RDWR);  // the lowest free descriptor: `fd` itself
    if (null_fd < 0) return false;
    if (null_fd != fd) {
      if (dup2(null_fd, fd) < 0) return false;
      close(null_fd);
    }
  }
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  if (!reserve_standard_descriptors()) return kExitSetupFailed;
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
