#pragma once

#include <optional>
#include <string>

#include "fd_io.h"

namespace orvel::browser_host::testing {

// The test's stand-in for the desktop app: a listening Unix-domain socket.
class AppServer {
 public:
  // Starts listening, with room for `backlog` connections not yet accepted.
  explicit AppServer(std::string socket_path, int backlog = 8);
  ~AppServer() { stop(); }
  AppServer(const AppServer&) = delete;
  AppServer& operator=(const AppServer&) = delete;

  void start();
  // As when the app quits: no more listening and the path is gone.
  void stop();

  // Next connection from the host; an empty UniqueFd if none comes in time.
  UniqueFd accept(milliseconds timeout = kPatience);
  bool connection_waiting(milliseconds wait) const;

 private:
  std::string socket_path_;
  int backlog_;
  UniqueFd listener_;
};

// A client connection as any local program could make; empty if refused.
UniqueFd connect_without_waiting(const std::string& socket_path);

// Waits until the host has read every byte this side sent it.
bool peer_has_read_everything(int socket_fd, milliseconds timeout = kPatience);

}  // namespace orvel::browser_host::testing
