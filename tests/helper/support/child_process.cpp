/*
 * Starts a program with posix_spawn, with pipes on its three standard streams, and keeps the
 * parent's ends. readLine and readAll share one buffer of standard output, so text that readLine
 * has read past its line break is still returned by a later call to either. wait records the exit
 * status once, and the destructor kills and reaps the child only when no status was recorded.
 * Every read and wait ends at a deadline on a steady clock rather than blocking without limit.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace orvel::test {
namespace {
using Clock = std::chrono::steady_clock;
// Turns a wait in seconds into a deadline: 0.2 gives now plus 200 ms.
Clock::time_point after(double seconds) {
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}
// Clamped at 0 because poll treats a negative timeout as waiting forever, so a passed deadline
// must poll once and return.
int msLeft(Clock::time_point until) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}
}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::vector<std::string>& env) {
  // With SIGPIPE ignored, writing to a child that has closed its input fails with an error, and
  // send throws, instead of ending the test process.
  signal(SIGPIPE, SIG_IGN);
  int in[2], out[2], err[2];
  // Close-on-exec keeps the pipe ends out of the child; the copies that dup2 places on 0, 1 and 2
  // do not carry the flag, so only those survive the exec.
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  // argv[0] is the program path; the char pointers point into argStrings, which must live until
  // posix_spawn returns.
  std::vector<std::string> argStrings{program};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStrings;
  // The child gets the parent's whole environment with the `env` entries appended after it.
  for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
  envStrings.insert(envStrings.end(), env.begin(), env.end());
  std::vector<char*> envp;
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
    throw std::runtime_error("cannot start " + program);
  }
  posix_spawn_file_actions_destroy(&actions);
  // The parent must close its copies of the child's ends; with out[1] still open here, standard
  // output would never reach end of file and readAll would run to its deadline.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  in_ = in[1];
  out_ = out[0];
  err_ = err[0];
}

ChildProcess::~ChildProcess() {
  // status_ is set only by wait, so a child that was never waited for is killed and reaped here
  // even if it already exited.
  if (!status_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  for (int fd : {in_, out_, err_}) {
    if (fd >= 0) close(fd);
  }
}

void ChildProcess::send(const std::string& text) {
  std::size_t off = 0;
  while (off < text.size()) {
    // write may take fewer bytes than asked, so the loop resumes at `off`; a closed input shows up
    // as a failed write because SIGPIPE is ignored.
    ssize_t n = write(in_, text.data() + off, text.size() - off);
    if (n <= 0) throw std::runtime_error("write to the program failed");
    off += static_cast<std::size_t>(n);
  }
}

void ChildProcess::closeInput() {
  if (in_ >= 0) close(in_);
  // -1 makes repeated calls and the destructor skip this descriptor.
  in_ = -1;
}

void ChildProcess::closeOutput() {
  if (out_ >= 0) close(out_);
  out_ = -1;
}

// A line already in the buffer is returned without polling; otherwise chunks are read until a line
// break arrives. A timeout, end of file or read error returns nullopt, and a partial line stays
// buffered. The deadline covers the whole line, not each chunk.
std::optional<std::string> ChildProcess::readLine(double seconds) {
  auto until = after(seconds);
  for (;;) {
    auto newline = buffer_.find('\n');
    if (newline != std::string::npos) {
      std::string line = buffer_.substr(0, newline);
      buffer_.erase(0, newline + 1);
      return line;
    }
    if (out_ < 0) return std::nullopt;
    pollfd p{out_, POLLIN, 0};
    if (poll(&p, 1, msLeft(until)) <= 0) return std::nullopt;
    char chunk[65536];
    ssize_t n = read(out_, chunk, sizeof chunk);
    if (n <= 0) return std::nullopt;
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

std::string ChildProcess::readAll(double seconds) {
  auto until = after(seconds);
  // Stops at end of file, a read error or the deadline, then hands over everything buffered,
  // including text left by readLine.
  while (out_ >= 0) {
    pollfd p{out_, POLLIN, 0};
    if (poll(&p, 1, msLeft(until)) <= 0) break;
    char chunk[65536];
    ssize_t n = read(out_, chunk, sizeof chunk);
    if (n <= 0) break;
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
  std::string all;
  all.swap(buffer_);
  return all;
}

std::optional<int> ChildProcess::wait(double seconds) {
  if (status_) return status_;
  auto until = after(seconds);
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      // A child killed by a signal reports 128 plus its number: SIGKILL (9) gives 137.
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return status_;
    }
    if (Clock::now() >= until) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Reads until standard error stays quiet for 100 ms or ends; nothing is kept, so each call returns
// only text not returned before.
std::string ChildProcess::errors() {
  std::string text;
  char chunk[4096];
  for (;;) {
    pollfd p{err_, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) break;
    ssize_t n = read(err_, chunk, sizeof chunk);
    if (n <= 0) break;
    text.append(chunk, static_cast<std::size_t>(n));
  }
  return text;
}

}  // namespace orvel::test
