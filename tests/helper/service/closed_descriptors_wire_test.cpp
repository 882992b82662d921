// The helper started with standard output closed: no file or socket it opens may take descriptor 1,
// or the protocol lines would go there (here: to the simulated desktop's control socket, whose
// failed write would end serve at once).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/control_socket.h"
#include "support/temp_dir.h"

extern char** environ;

namespace orvel::test {
namespace {

// Starts `program serve` with descriptor 1 closed and a pipe on descriptor 0; returns the pid.
pid_t spawnWithoutStdout(const std::string& program, const std::vector<std::string>& env, int& inputWriteEnd) {
  int input[2];
  if (pipe(input) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  posix_spawn_file_actions_addclose(&actions, input[1]);
  posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
  std::vector<std::string> envText;
  for (char** e = environ; *e; ++e) envText.emplace_back(*e);
  envText.insert(envText.end(), env.begin(), env.end());
  std::vector<char*> envp;
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string serve = "serve";
  std::string path = program;
  char* argv[] = {path.data(), serve.data(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(input[0]);
  inputWriteEnd = input[1];
  return pid;
}

std::optional<int> waitExit(pid_t pid, double seconds) {
  for (int i = 0; i < seconds * 100; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return std::nullopt;
}

TEST(ClosedDescriptors, ServeWithStandardOutputClosedKeepsServing) {
  TempDir dir;
  std::string scene = dir.write("scene.json", R"({"system": {"os": "14.5"}})");
  std::string socket = dir.file("control.sock");
  int input = -1;
  pid_t pid = spawnWithoutStdout(HELPER_PATH, {"ORVEL_SIM_SCENE=" + scene, "ORVEL_SIM_CONTROL=" + socket}, input);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(control(socket, R"({"cmd":"system","set":{"idleSeconds":0}})"), R"({"ok":true})");
  std::string request = "{\"id\":1,\"cmd\":\"status\"}\n";
  EXPECT_EQ(write(input, request.data(), request.size()), static_cast<ssize_t>(request.size()));
  // Still running: the ready event and the reply did not go to the control socket and fail.
  EXPECT_EQ(control(socket, R"({"cmd":"system","set":{"idleSeconds":1}})"), R"({"ok":true})");
  close(input);
  EXPECT_EQ(waitExit(pid, 10), 0);
}

}  // namespace
}  // namespace orvel::test
