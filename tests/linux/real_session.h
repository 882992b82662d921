// The real desktop the Linux backend's tests read: the session scripts/desktop-session.sh started
// (DISPLAY and the session bus in the environment), the backend installed in this process once,
// and real applications started for a test and ended with it.
//
// Thread: the test thread. Blocking: the waits block up to the seconds they are given.
// Ownership: a RealApp owns its process tree (its own process group) and ends it when it goes.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace orvel::test {

// Skips the running test unless a session is reachable; installs the Linux backend in this process
// (once) and answers true when it is usable.
bool haveRealDesktop();
#define ORVEL_NEED_REAL_DESKTOP() \
  if (!::orvel::test::haveRealDesktop()) GTEST_SKIP() << "no X session with an accessibility bus"

// Polls `done` every 50 ms until it answers true or `seconds` pass; answers its last answer.
bool waitUntil(const std::function<bool()>& done, double seconds);

// One application started for a test, in its own process group.
class RealApp {
 public:
  RealApp(const std::string& program, const std::vector<std::string>& args);
  ~RealApp();
  pid_t pid() const;
  // Waits until the window manager lists a window of the process and the accessibility bus lists
  // the application; false when either is missing after `seconds`.
  bool waitReady(double seconds = 20);

 private:
  std::unique_ptr<ChildProcess> process_;
};

// The arguments that start Debian's Chromium as root in this session, showing `url`, with its
// accessibility tree on and a fresh profile in `profileDir`.
std::vector<std::string> chromiumArgs(const std::string& url, const std::string& profileDir);

}  // namespace orvel::test
