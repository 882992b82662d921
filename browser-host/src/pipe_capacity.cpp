#include "pipe_capacity.h"

#include <fcntl.h>

namespace orvel::browser_host {
namespace {
constexpr int kWidePipeBytes = 1 << 20;
}  // namespace

void widen_pipe(int fd) {
  // Fails harmlessly for anything but a pipe, or over the user's pipe quota.
  const int capacity = ::fcntl(fd, F_GETPIPE_SZ);
  if (capacity >= 0 && capacity < kWidePipeBytes) ::fcntl(fd, F_SETPIPE_SZ, kWidePipeBytes);
}

}  // namespace orvel::browser_host
