/*
 * Descriptor ownership and blocking-style I/O with deadlines for the tests. Every read first polls
 * with the time left, so a silent peer yields nullopt or false instead of hanging. Writes loop
 * over partial results and interrupted calls.
 */
#include "fd_io.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvel::browser_host::testing {
namespace {

using Clock = std::chrono::steady_clock;

int millis_left(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
  // A passed deadline gives 0, so poll checks once; a negative count would make poll wait forever.
  return left < 0 ? 0 : static_cast<int>(left);
}

bool wait_readable(int fd, Clock::time_point deadline) {
  for (;;) {
    pollfd watched{fd, POLLIN, 0};
    const int ready = ::poll(&watched, 1, millis_left(deadline));
    // A hang-up also wakes poll, and the read that follows then sees end of file.
    if (ready > 0) return true;
    if (ready == 0) return false;
    if (errno != EINTR) return false;
  }
}

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  // Without this check, self-assignment would close the descriptor it is about to keep.
  if (this != &other) {
    reset();
    fd_ = other.release();
  }
  return *this;
}

int UniqueFd::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void UniqueFd::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool send_all(int socket_fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE.
    const ssize_t sent = ::send(socket_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

std::optional<std::string> read_exact(int fd, std::size_t size, milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  std::string bytes(size, '\0');
  std::size_t filled = 0;
  while (filled < size) {
    if (!wait_readable(fd, deadline)) return std::nullopt;
    const ssize_t got = ::read(fd, bytes.data() + filled, size - filled);
    if (got < 0 && errno == EINTR) continue;
    // End of file before `size` bytes counts as failure, like a timeout.
    if (got <= 0) return std::nullopt;
    filled += static_cast<std::size_t>(got);
  }
  return bytes;
}

bool readable_within(int fd, milliseconds wait) {
  return wait_readable(fd, Clock::now() + wait);
}

std::optional<std::string> read_to_end(int fd, milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  std::string bytes;
  char chunk[65536];
  for (;;) {
    // A deadline that passes before end of file drops what was already read.
    if (!wait_readable(fd, deadline)) return std::nullopt;
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return bytes;
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
}

}  // namespace orvel::browser_host::testing
