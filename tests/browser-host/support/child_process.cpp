/*
 * Starts a program with posix_spawn, with its standard input and output on pipes, or its output
 * and error in a log file, and tracks its end. The exit status is collected once with waitpid and
 * cached. The destructor kills and collects a child that is still running. Stop and continue
 * signals let a test freeze the child while it sets up several events for it to find at once.
 */
#include "child_process.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace orvel::browser_host::testing {
namespace {

struct Pipe {
  UniqueFd read_end;
  UniqueFd write_end;
};

Pipe make_pipe() {
  int ends[2];
  // Close-on-exec keeps these ends out of the child; the dup2 copies made for the child's 0 and 1
  // drop that flag, so only those survive.
  if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  return {UniqueFd(ends[0]), UniqueFd(ends[1])};
}

int status_code(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  // A child ended by SIGKILL (9) reports 137.
  return 128 + WTERMSIG(wait_status);
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const SpawnOptions& options)
    : own_group_(options.own_process_group) {
  // Writing to a child that has gone must fail, not end the test program.
  std::signal(SIGPIPE, SIG_IGN);

  Pipe input = make_pipe();
  Pipe output = make_pipe();
  // Closed before the spawn, so no read end exists and the child's first write to output fails.
  if (options.stdout_unread) output.read_end.reset();

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input.read_end.get(), STDIN_FILENO);
  if (options.log_file.empty()) {
    posix_spawn_file_actions_adddup2(&actions, output.write_end.get(), STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, options.log_file.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (own_group_) {
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group id 0 puts the child in a group of its own numbered by its pid, which kill_now signals
    // as -pid.
    posix_spawnattr_setpgroup(&attributes, 0);
  }

  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const int failed = ::posix_spawn(&pid_, args[0], &actions, &attributes, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) throw std::runtime_error("cannot start " + argv[0]);

  // The child's pipe ends close when the Pipe objects go out of scope, so closing stdin_ gives the
  // child end of file.
  stdin_ = std::move(input.write_end);
  stdout_ = std::move(output.read_end);
}

std::optional<int> ChildProcess::wait_for_exit(milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Once collected the status is kept, as a reaped pid cannot be waited for again; a zero timeout
  // checks once.
  while (!status_) {
    int wait_status = 0;
    if (::waitpid(pid_, &wait_status, WNOHANG) == pid_) {
      status_ = status_code(wait_status);
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(2ms);
  }
  return status_;
}

bool ChildProcess::running() { return !wait_for_exit(0ms); }

void ChildProcess::kill_now() {
  if (pid_ < 0 || status_) return;
  ::kill(own_group_ ? -pid_ : pid_, SIGKILL);
  int wait_status = 0;
  if (::waitpid(pid_, &wait_status, 0) == pid_) status_ = status_code(wait_status);
}

bool ChildProcess::pause() {
  int wait_status = 0;
  return ::kill(pid_, SIGSTOP) == 0 && ::waitpid(pid_, &wait_status, WUNTRACED) == pid_ &&
         WIFSTOPPED(wait_status);
}

void ChildProcess::resume() { ::kill(pid_, SIGCONT); }

std::vector<std::string> host_command(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), ORVEL_BROWSER_HOST_BINARY);
  return arguments;
}

}  // namespace orvel::browser_host::testing
