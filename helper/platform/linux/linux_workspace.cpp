// Placeholder: filled in next.
#include "platform/linux/linux_platform.h"

namespace orvel::linux_desktop {
std::vector<RunningApp> LinuxPlatform::runningApplications() { return {}; }
std::optional<RunningApp> LinuxPlatform::runningApplication(pid_t) { return std::nullopt; }
std::optional<RunningApp> LinuxPlatform::frontmostApplication() { return std::nullopt; }
bool LinuxPlatform::activateApplication(pid_t, bool) { return false; }
bool LinuxPlatform::terminateApplication(pid_t) { return false; }
std::optional<std::string> LinuxPlatform::applicationPathForBundleIdentifier(const std::string&) { return std::nullopt; }
std::optional<std::string> LinuxPlatform::applicationPathToOpenURL(const std::string&) { return std::nullopt; }
std::optional<Bundle> LinuxPlatform::bundleAt(const std::string&) { return std::nullopt; }
std::optional<Value> LinuxPlatform::bundleResource(const std::string&, const std::string&, const std::string&,
                                                   const std::string&) {
  return std::nullopt;
}
std::vector<std::string> LinuxPlatform::preferredLanguages() { return {"en"}; }
std::vector<std::string> LinuxPlatform::preferredLocalizations(const std::vector<std::string>& available,
                                                               const std::vector<std::string>&) {
  return available;
}
std::string LinuxPlatform::fileDisplayName(const std::string& path) { return path; }
}  // namespace orvel::linux_desktop
