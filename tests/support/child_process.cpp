#include "support/child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

extern char** environ;

namespace orvel::test {
namespace {
using Clock = std::chrono::steady_clock;

Clock::time_point after(double seconds) {
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

int msLeft(Clock::time_point until) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

int exitCode(int waitStatus) { return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus); }

void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Reads once from a readable descriptor into `text`; false at end of stream or on an error.
bool readSome(int fd, std::string& text) {
  char chunk[65536];
  for (;;) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n > 0) {
      text.append(chunk, static_cast<std::size_t>(n));
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
}

// Waits until `fd` can be read without blocking; false when the time runs out first.
bool readable(int fd, Clock::time_point until) {
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    int ready = poll(&p, 1, msLeft(until));
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

// The first line of each report the sanitizers write when they find a fault.
constexpr const char* kSanitizerReports[] = {"ERROR: AddressSanitizer", "runtime error:", "WARNING: ThreadSanitizer",
                                             "ERROR: LeakSanitizer"};

// How long the destructor waits for the rest of standard error once the program has ended; only
// a process the program left behind, still holding the pipe, makes it wait this long.
constexpr auto kLastErrorsPatience = std::chrono::seconds(2);

ConversationWatchMaker& watchMaker() {
  static ConversationWatchMaker maker;
  return maker;
}

ChildOptions withEnvironment(const std::vector<std::string>& env) {
  ChildOptions options;
  options.env = env;
  return options;
}
}  // namespace

void watchConversations(ConversationWatchMaker maker) { watchMaker() = std::move(maker); }

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::vector<std::string>& env)
    : ChildProcess(withEnvironment(env), program, args) {}

ChildProcess::ChildProcess(const ChildOptions& options, const std::string& program,
                           const std::vector<std::string>& args)
    : program_(program), ownGroup_(options.ownProcessGroup) {
  if (watchMaker()) watch_ = watchMaker()(program, args);
  start(options, args);
}

void ChildProcess::start(const ChildOptions& options, const std::vector<std::string>& args) {
  // Writing to a program that has gone must fail, not end the test program.
  signal(SIGPIPE, SIG_IGN);
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) throw std::runtime_error("pipe");
  // Closed before the program starts: closed after, its first write could still reach the pipe.
  if (options.outputUnread) closeFd(out[0]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.inputClosed) {
    posix_spawn_file_actions_addclose(&actions, STDIN_FILENO);
  } else {
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  }
  if (options.logFile.empty()) {
    if (options.outputClosed) {
      posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
    } else {
      posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    }
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, options.logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (ownGroup_) {
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
  }

  std::vector<std::string> argStrings{program_};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStrings;
  for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
  envStrings.insert(envStrings.end(), options.env.begin(), options.env.end());
  std::vector<char*> envp;
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);

  int failed = posix_spawn(&pid_, program_.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(in[0]);
  close(out[1]);
  close(err[1]);
  in_ = in[1];
  out_ = out[0];
  err_ = err[0];
  if (options.inputClosed) closeFd(in_);
  if (options.outputClosed) closeFd(out_);
  if (failed != 0) {
    pid_ = -1;
    closeInput();
    closeOutput();
    closeFd(err_);
    throw std::runtime_error("cannot start " + program_);
  }
  if (options.logFile.empty()) {
    errorDrain_ = std::thread([this] { drainErrors(); });
  } else {
    closeFd(err_);
    errorsEnded_ = true;
  }
}

ChildProcess::~ChildProcess() {
  kill();
  stopDraining();
  checkForSanitizerReports();
  closeInput();
  closeOutput();
  closeFd(err_);
}

void ChildProcess::drainErrors() {
  std::string chunk;
  for (;;) {
    // Wakes now and then to see whether the owner has stopped waiting for the end of the stream.
    bool more = true;
    if (readable(err_, after(0.05))) {
      more = readSome(err_, chunk);
    } else if (stopDrain_) {
      // What is in the pipe already was written before the program ended: take it too.
      fcntl(err_, F_SETFL, fcntl(err_, F_GETFL) | O_NONBLOCK);
      while (readSome(err_, chunk)) {
      }
      more = false;
    }
    std::lock_guard<std::mutex> lock(errorsLock_);
    errorText_ += chunk;
    chunk.clear();
    if (!more) {
      errorsEnded_ = true;
      errorsChanged_.notify_all();
      return;
    }
    errorsChanged_.notify_all();
  }
}

void ChildProcess::stopDraining() {
  if (!errorDrain_.joinable()) return;
  {
    std::unique_lock<std::mutex> lock(errorsLock_);
    errorsChanged_.wait_for(lock, kLastErrorsPatience, [this] { return errorsEnded_; });
  }
  stopDrain_ = true;
  errorDrain_.join();
}

void ChildProcess::checkForSanitizerReports() {
  std::lock_guard<std::mutex> lock(errorsLock_);
  for (const char* report : kSanitizerReports) {
    auto at = errorText_.find(report);
    if (at == std::string::npos) continue;
    // From the line that names the fault on, as much as a reader needs to find it.
    auto lineStart = errorText_.rfind('\n', at);
    lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
    ADD_FAILURE() << program_ << " reported a sanitizer error on standard error:\n"
                  << errorText_.substr(lineStart, 8000);
    return;
  }
}

void ChildProcess::send(const std::string& text) {
  std::size_t off = 0;
  while (off < text.size()) {
    ssize_t n = in_ < 0 ? -1 : write(in_, text.data() + off, text.size() - off);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("write to " + program_ + " failed");
    off += static_cast<std::size_t>(n);
  }
  if (watch_) watch_->sent(text);
}

void ChildProcess::closeInput() {
  if (in_ >= 0 && watch_) watch_->inputClosed();
  closeFd(in_);
}

void ChildProcess::seen(std::string_view line) {
  if (watch_) watch_->received(line);
}

void ChildProcess::closeOutput() { closeFd(out_); }

std::optional<std::string> ChildProcess::readLine(double seconds) {
  auto until = after(seconds);
  for (;;) {
    auto newline = buffer_.find('\n');
    if (newline != std::string::npos) {
      std::string line = buffer_.substr(0, newline);
      buffer_.erase(0, newline + 1);
      seen(line);
      return line;
    }
    if (out_ < 0 || !readable(out_, until) || !readSome(out_, buffer_)) return std::nullopt;
  }
}

std::string ChildProcess::readAll(double seconds) {
  auto until = after(seconds);
  while (out_ >= 0 && readable(out_, until) && readSome(out_, buffer_)) {
  }
  std::string all;
  all.swap(buffer_);
  for (std::size_t from = 0; from < all.size();) {
    std::size_t end = all.find('\n', from);
    if (end == std::string::npos) end = all.size();
    seen(std::string_view(all).substr(from, end - from));
    from = end + 1;
  }
  return all;
}

std::optional<int> ChildProcess::wait(double seconds) {
  auto until = after(seconds);
  while (!status_ && pid_ > 0) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = exitCode(status);
      signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
      break;
    }
    if (Clock::now() >= until) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return status_;
}

void ChildProcess::kill() {
  if (pid_ <= 0 || status_) return;
  ::kill(ownGroup_ ? -pid_ : pid_, SIGKILL);
  int status = 0;
  if (waitpid(pid_, &status, 0) == pid_) status_ = exitCode(status);
}

void ChildProcess::sendSignal(int number) {
  if (pid_ > 0 && !status_) ::kill(pid_, number);
}

bool ChildProcess::pause() {
  int status = 0;
  return pid_ > 0 && ::kill(pid_, SIGSTOP) == 0 && waitpid(pid_, &status, WUNTRACED) == pid_ && WIFSTOPPED(status);
}

void ChildProcess::resume() {
  if (pid_ > 0) ::kill(pid_, SIGCONT);
}

std::string ChildProcess::errors() {
  // Once the program has ended, the rest of what it wrote is on its way: wait for the end of the
  // stream. While it runs, give what it is writing a moment to arrive.
  bool ended = !running();
  std::unique_lock<std::mutex> lock(errorsLock_);
  if (ended) {
    errorsChanged_.wait_for(lock, kLastErrorsPatience, [this] { return errorsEnded_; });
  } else {
    std::size_t seen = errorText_.size();
    errorsChanged_.wait_for(lock, std::chrono::milliseconds(100),
                            [&] { return errorsEnded_ || errorText_.size() != seen; });
  }
  return errorText_;
}

}  // namespace orvel::test
