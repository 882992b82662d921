// The control socket keeps listening through a moment when the process has no free descriptors.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/sim/control_channel.h"
#include "support/control_socket.h"
#include "support/sim_fixture.h"
#include "support/temp_dir.h"

namespace orvel::test {
namespace {

// A connected client socket that gives up reading after a few seconds instead of hanging.
int connectTo(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  timeval timeout{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

std::string exchange(int fd, const std::string& command) {
  std::string line = command + "\n";
  if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return "cannot write";
  std::string reply;
  char c;
  while (read(fd, &c, 1) == 1 && c != '\n') reply += c;
  return reply;
}

// The number of threads of this process.
int threadCount() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  }
  return -1;
}

TEST(ControlSocket, GoesOnAcceptingAfterRunningOutOfDescriptors) {
  auto& sim = useScene(R"({"apps": [{"pid": 10}]})");
  TempDir dir;
  std::string path = dir.file("control.sock");
  std::string error;
  // No thread may start or end while the table is full: a sanitizer checking a thread's start or
  // end needs descriptors of its own. So the listener is seen to run (one exchange), and the
  // thread that served that exchange is seen to have ended, before the table fills.
  int threadsBefore = threadCount();
  ASSERT_TRUE(sim::startControlChannel(sim, path, error)) << error;
  ASSERT_EQ(control(path, R"({"cmd":"remove-app","pid":99})"), R"({"ok":false,"error":"no app with pid 99"})");
  for (int i = 0; i < 500 && threadCount() != threadsBefore + 1; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(threadCount(), threadsBefore + 1) << "only the listener should be left running";

  // Fill the descriptor table under a lowered limit, keep one slot for the client, and connect:
  // the listener's accept then fails for want of a descriptor.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit lowered = saved;
  lowered.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 256);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
  std::vector<int> fillers;
  for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) fillers.push_back(fd);
  ASSERT_FALSE(fillers.empty());
  close(fillers.back());
  fillers.pop_back();
  int client = connectTo(path);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the listener meets the full table
  // The limit goes back up before any filler is closed, so that the listener, which may accept at
  // any moment now, never starts a thread in a table with room for only one more descriptor.
  setrlimit(RLIMIT_NOFILE, &saved);
  for (int fd : fillers) close(fd);
  ASSERT_GE(client, 0);

  EXPECT_EQ(exchange(client, R"({"cmd":"remove-app","pid":98})"), R"({"ok":false,"error":"no app with pid 98"})");
  close(client);
  EXPECT_EQ(control(path, R"({"cmd":"remove-app","pid":97})"), R"({"ok":false,"error":"no app with pid 97"})");
}

}  // namespace
}  // namespace orvel::test
