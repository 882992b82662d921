// Talks to a running helper's simulated desktop through its control socket.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace orvel::test {

// Sends one command line and returns the reply line; waits up to two seconds for the socket to
// appear, since the program may still be starting.
inline std::string control(const std::string& path, const std::string& command) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(fd);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    std::string line = command + "\n";
    if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
      close(fd);
      return "cannot write";
    }
    std::string reply;
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n') reply += c;
    close(fd);
    return reply;
  }
  return "cannot connect";
}

}  // namespace orvel::test
