#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "fd_io.h"

namespace orvel::browser_host::testing {

struct SpawnOptions {
  // Standard output is a pipe whose reading end is already closed, so the
  // child's first write to it fails.
  bool stdout_unread = false;
  // Standard output and error go to this file instead of pipes.
  std::string log_file;
  // Lets the whole tree the child starts be ended together.
  bool own_process_group = false;
};

// A program run by a test, with pipes for standard input and output.
// Ended by force if still running when the test lets go of it.
class ChildProcess {
 public:
  ChildProcess(const std::vector<std::string>& argv, const SpawnOptions& options = {});
  ~ChildProcess() { kill_now(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  int stdin_fd() const { return stdin_.get(); }
  int stdout_fd() const { return stdout_.get(); }
  void close_stdin() { stdin_.reset(); }
  void close_stdout() { stdout_.reset(); }

  // The exit status (128 + signal number if killed by a signal), or nullopt
  // if it is still running after `timeout`.
  std::optional<int> wait_for_exit(milliseconds timeout = kPatience);
  bool running();
  void kill_now();
  // Stops the child where it is (it runs no code of its own until resumed),
  // so a test can set up several events for it to find at once.
  bool pause();
  void resume();

 private:
  pid_t pid_ = -1;
  bool own_group_ = false;
  std::optional<int> status_;
  UniqueFd stdin_;
  UniqueFd stdout_;
};

// The real orvel-browser-host, with these arguments.
std::vector<std::string> host_command(std::vector<std::string> arguments);

}  // namespace orvel::browser_host::testing
