// A host started with standard input closed: the app's socket must not become descriptor 0, or the
// host would read the app's frames as the browser's and send them back to the app. With descriptor
// 0 kept on /dev/null the browser reads as gone at once, and the host exits 0.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/host_harness.h"

extern char** environ;

namespace orvel::browser_host::testing {
namespace {

TEST(ClosedDescriptors, StandardInputClosedReadsAsTheBrowserGone) {
  HostHarness harness;
  std::vector<std::string> command{kHostBinary, harness.socket_path, harness.key_path};
  std::vector<char*> argv;
  for (auto& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);

  std::optional<int> status;
  for (int i = 0; i < 1000 && !status; ++i) {
    int raw = 0;
    if (waitpid(pid, &raw, WNOHANG) == pid) status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    else std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!status) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  EXPECT_EQ(status, 0) << "the host kept running with no browser: it reads something else as standard input";
}

}  // namespace
}  // namespace orvel::browser_host::testing
