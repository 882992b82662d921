// Runs a program for a test, with pipes on its standard input, output and error, the way the
// desktop app or a browser runs the real programs.
//
// Thread: one test thread uses an object; a private thread drains standard error all along, so a
// program that writes a lot there never blocks on it. Blocking: readLine, readAll and wait block up
// to the seconds they are given; the destructor ends a program still running (SIGKILL) and waits
// for it. Ownership: the object owns the process and every descriptor it hands out.
//
// When the object goes, standard error is searched for the reports of AddressSanitizer,
// UndefinedBehaviorSanitizer, LeakSanitizer and ThreadSanitizer: a program built with a sanitizer
// that found a fault fails the running test, even when the test did not look at standard error.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace orvel::test {

struct ChildOptions {
  std::vector<std::string> env;  // entries ("NAME=value") added to the test's environment
  // Standard output is a pipe whose reading end is already closed, so the first write fails.
  bool outputUnread = false;
  // The program starts with standard input or output closed (the descriptor is not open at all),
  // as when the desktop app or the browser starts it that way.
  bool inputClosed = false;
  bool outputClosed = false;
  // Standard output and error go to this file instead of pipes (and are not searched).
  std::string logFile;
  // The program leads a process group of its own, so that the whole tree it starts ends with it.
  bool ownProcessGroup = false;
};

// Sees what a test and a program say to each other: the bytes written to the program's standard
// input and each line of its standard output handed to the test (by readLine or readAll). A test
// binary installs one maker (watchConversations) to check a protocol's lines in all its tests at once.
// Called on the test thread that uses the ChildProcess; a check that fails adds a test failure.
class ConversationWatch {
 public:
  virtual ~ConversationWatch() = default;
  virtual void sent(std::string_view bytes) = 0;
  virtual void inputClosed() = 0;  // the last line sent needs no line break
  virtual void received(std::string_view line) = 0;  // without its line break
};
// Given a program and its arguments, a watch for its conversation, or null to leave it unwatched.
using ConversationWatchMaker =
    std::function<std::unique_ptr<ConversationWatch>(const std::string& program, const std::vector<std::string>& args)>;
// Installs the maker for every ChildProcess started afterwards in this program. Call it before the
// tests run (from a static initialiser); none is installed by default.
void watchConversations(ConversationWatchMaker maker);

class ChildProcess {
 public:
  // Starts `program` with `args`; `env` entries ("NAME=value") are added to the environment.
  ChildProcess(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& env = {});
  ChildProcess(const ChildOptions& options, const std::string& program, const std::vector<std::string>& args);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  void send(const std::string& text);  // throws when the program no longer reads
  void closeInput();
  void closeOutput();  // stop reading: the program's next write fails
  // The descriptors, for tests that speak a binary protocol; -1 once closed.
  int inputFd() const { return in_; }
  pid_t pid() const { return pid_; }
  int outputFd() const { return out_; }

  // The next line of standard output (without its line break), or nullopt at end or after the wait.
  std::optional<std::string> readLine(double seconds = 10);
  // Everything left on standard output until the program closes it.
  std::string readAll(double seconds = 10);
  // The exit status (128 + the signal's number when a signal ended it), or nullopt when the
  // program has not ended within the wait.
  std::optional<int> wait(double seconds = 10);
  // The signal that ended the program (0 when it exited), once wait() has seen it end.
  int endingSignal() const { return signal_; }
  bool running() { return !wait(0); }
  void kill();    // ends the program (and its group, if it has one) at once and waits for it
  void sendSignal(int number);  // to the program alone; does not wait
  bool pause();   // stops the program where it is, until resume()
  void resume();
  // What the program wrote to standard error so far; once it has ended, all of it.
  std::string errors();

 private:
  void start(const ChildOptions& options, const std::vector<std::string>& args);
  void drainErrors();
  void stopDraining();
  void checkForSanitizerReports();

  void seen(std::string_view line);

  std::string program_;
  std::unique_ptr<ConversationWatch> watch_;  // null unless a maker is installed and chose this program
  pid_t pid_ = -1;
  bool ownGroup_ = false;
  int in_ = -1, out_ = -1, err_ = -1;
  std::string buffer_;  // standard output read but not yet returned
  std::optional<int> status_;
  int signal_ = 0;

  std::thread errorDrain_;
  std::atomic<bool> stopDrain_{false};
  std::mutex errorsLock_;  // guards errorText_ and errorsEnded_, shared with the draining thread
  std::condition_variable errorsChanged_;
  std::string errorText_;
  bool errorsEnded_ = false;  // the draining thread has stopped: errorText_ is final
};

}  // namespace orvel::test
