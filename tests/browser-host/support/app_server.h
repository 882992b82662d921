#pragma once

#include <optional>
#include <string>

#include "fd_io.h"

namespace orvel::browser_host::testing {

// The test's stand-in for the desktop app: a listening Unix-domain socket.
class AppServer {
 public:
  explicit AppServer(std::string socket_path);  // starts listening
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
  UniqueFd listener_;
};

// Waits until the host has read every byte this side sent it.
bool peer_has_read_everything(int socket_fd, milliseconds timeout = kPatience);

}  // namespace orvel::browser_host::testing
