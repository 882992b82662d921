// Processes and the file system of the Linux desktop, read from /proc and the folders themselves.
// The folder "/Applications" is the installed applications' folder the logic scans: it lists one
// "<desktop-file id>.app" per XDG desktop entry (desktop_entries.h), and bundleAt opens those
// names. No private library or symbol of the Mac is here, so every lookup answers false.
#include <dirent.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/linux/desktop_entries.h"
#include "platform/linux/linux_platform.h"

namespace orvel::linux_desktop {

pid_t LinuxPlatform::ownPid() { return getpid(); }
pid_t LinuxPlatform::parentPid() { return getppid(); }
bool LinuxPlatform::processExists(pid_t pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }
std::optional<std::string> LinuxPlatform::processPath(pid_t pid) {
  std::string link = "/proc/" + std::to_string(pid) + "/exe";
  char buffer[4096];
  ssize_t n = readlink(link.c_str(), buffer, sizeof buffer);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return std::nullopt;
  return std::string(buffer, static_cast<std::size_t>(n));
}

std::optional<std::vector<std::string>> LinuxPlatform::listDirectory(const std::string& path) {
  if (path == kApplicationsFolder) return desktopEntries().bundleNames();
  DIR* dir = opendir(path.c_str());
  if (!dir) return std::nullopt;
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  closedir(dir);
  return names;
}

std::string LinuxPlatform::homeDirectory() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  passwd user{};
  passwd* found = nullptr;
  char buffer[4096];
  if (getpwuid_r(getuid(), &user, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir) return found->pw_dir;
  return "/";
}

bool LinuxPlatform::libraryOpen(const std::string&) { return false; }
bool LinuxPlatform::librarySymbol(const std::string&, const std::string&) { return false; }
bool LinuxPlatform::axPrivateWindowGetterPresent() { return false; }

}  // namespace orvel::linux_desktop
