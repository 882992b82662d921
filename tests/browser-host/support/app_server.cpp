/*
 * Plays the app: a Unix-domain listener that stop removes and start recreates at the same path and
 * backlog, plus a client connect that fails rather than blocks and a check that the peer has
 * drained a socket.
 */
#include "app_server.h"

#include <cstring>
#include <linux/sockios.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace orvel::browser_host::testing {

namespace {

sockaddr_un address_of(const std::string& socket_path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Refuses a path that leaves no room for the terminating zero byte, which the zeroed address
  // supplies; on Linux that caps paths at 107 bytes.
  if (socket_path.size() >= sizeof address.sun_path) throw std::runtime_error("path too long");
  std::memcpy(address.sun_path, socket_path.data(), socket_path.size());
  return address;
}

}  // namespace

AppServer::AppServer(std::string socket_path, int backlog)
    : socket_path_(std::move(socket_path)), backlog_(backlog) {
  start();
}

void AppServer::start() {
  const sockaddr_un address = address_of(socket_path_);
  listener_ = UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  ::unlink(socket_path_.c_str());
  if (::bind(listener_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_.get(), backlog_) != 0) {
    throw std::runtime_error("cannot listen on " + socket_path_ + ": " + std::strerror(errno));
  }
}

void AppServer::stop() {
  // Already stopped: nothing is left to close or unlink, so the destructor after an explicit stop
  // does nothing.
  if (!listener_) return;
  listener_.reset();
  ::unlink(socket_path_.c_str());
}

UniqueFd AppServer::accept(milliseconds timeout) {
  if (!listener_ || !readable_within(listener_.get(), timeout)) return UniqueFd();
  return UniqueFd(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
}

bool AppServer::connection_waiting(milliseconds wait) const {
  return listener_ && readable_within(listener_.get(), wait);
}

UniqueFd connect_without_waiting(const std::string& socket_path) {
  const sockaddr_un address = address_of(socket_path);
  // Non-blocking, so against a full backlog connect fails at once and the caller gets an empty
  // descriptor.
  UniqueFd client(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (::connect(client.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return UniqueFd();
  }
  return client;
}

bool peer_has_read_everything(int socket_fd, milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int unread = 0;
    // SIOCOUTQ counts bytes this side sent that the peer has not yet read; checked every 5 ms
    // until zero or the deadline.
    if (::ioctl(socket_fd, SIOCOUTQ, &unread) != 0) return false;
    if (unread == 0) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
}

}  // namespace orvel::browser_host::testing
