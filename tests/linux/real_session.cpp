/*
 * Gives the Linux tests a real desktop. haveRealDesktop installs the backend once per process.
 * RealApp starts an application in its own process group, and waitReady polls through waitUntil
 * until the window server and the accessibility bus both show that application.
 */
#include "linux/real_session.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/linux/backend.h"
#include "platform/platform.h"

namespace orvel::test {

bool haveRealDesktop() {
  static std::once_flag once;
  static bool usable = false;
  // call_once caches the answer for the whole process, a failed install included. Without DISPLAY
  // it stays false and nothing is printed.
  std::call_once(once, [] {
    if (!std::getenv("DISPLAY")) return;
    std::string error;
    usable = linux_desktop::installLinuxDesktop(error);
    if (!usable) std::fprintf(stderr, "real desktop: %s\n", error.c_str());
  });
  return usable;
}

bool waitUntil(const std::function<bool()>& done, double seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (true) {
    // done is asked before the deadline is checked, so it runs at least once even for zero
    // seconds, and once more after the last sleep.
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

RealApp::RealApp(const std::string& program, const std::vector<std::string>& args) {
  ChildOptions options;
  options.ownProcessGroup = true;
  // Debian installs the applications the tests start in /usr/bin; a bare name is looked up there.
  std::string path = program.find('/') == std::string::npos ? "/usr/bin/" + program : program;
  process_ = std::make_unique<ChildProcess>(options, path, args);
}
RealApp::~RealApp() = default;  // the process ends with its group
pid_t RealApp::pid() const { return process_->pid(); }

bool RealApp::waitReady(double seconds) {
  pid_t own = pid();
  return waitUntil(
      [&] {
        bool windowed = false;
        for (const auto& window : windowServer().cgWindowListCopyWindowInfo(kWindowListAll, 0).value_or(
                 std::vector<WindowRecord>{})) {
          windowed = windowed || window.ownerPid == own;
        }
        // The accessibility bus is asked only once the window server lists a window owned by the
        // process. The answer is true only when AXWindows then comes back as a non-empty list.
        if (!windowed) return false;
        Value windows;
        return accessibility().axCopyAttributeValue(accessibility().axCreateApplication(own), "AXWindows",
                                                    windows) == kAXErrorSuccess &&
               windows.asList() && !windows.asList()->empty();
      },
      seconds);
}

std::vector<std::string> chromiumArgs(const std::string& url, const std::string& profileDir) {
  return {"--no-sandbox", "--force-renderer-accessibility", "--disable-gpu", "--no-first-run",
          "--disable-background-networking", "--disable-component-update", "--disable-sync",
          "--disable-quic", "--password-store=basic", "--user-data-dir=" + profileDir,
          "--window-position=0,0", "--window-size=1280,900", url};
}

}  // namespace orvel::test
