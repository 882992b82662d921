// Runs a program with pipes on its standard input and output, for tests that speak to the real
// program the way the desktop app does.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace orvel::test {

class ChildProcess {
 public:
  // Starts `program` with `args`; `env` entries ("NAME=value") are added to the environment.
  ChildProcess(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& env = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  void send(const std::string& text);
  void closeInput();
  void closeOutput();  // stop reading: the program's next write fails
  // The next line of standard output (without its line break), or nullopt at end or after the wait.
  std::optional<std::string> readLine(double seconds = 10);
  // Everything left on standard output until the program closes it.
  std::string readAll(double seconds = 10);
  // The exit status, or nullopt when the program has not ended within the wait.
  std::optional<int> wait(double seconds = 10);
  std::string errors();  // what the program wrote to standard error so far (after it ended)

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
  std::string buffer_;
  std::optional<int> status_;
};

}  // namespace orvel::test
