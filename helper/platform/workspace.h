// The workspace: running applications, activating and quitting them, application bundles and
// their resources, and the user's languages.
//
// Contract: any thread; calls read the workspace at the moment of the call (a running
// application's record is a copy, not a live view) and do not wait for the application
// concerned: activation and termination are requests whose effect shows later. Results are owned
// by the caller.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/value.h"

namespace orvel {

enum class ActivationPolicy : int { Regular = 0, Accessory = 1, Prohibited = 2 };

// A running application as the workspace lists it, read at the moment of the call.
struct RunningApp {
  pid_t pid = 0;
  std::optional<std::string> localizedName;
  std::optional<std::string> bundleIdentifier;
  std::optional<std::string> bundlePath;
  bool active = false;
  bool hidden = false;
  bool terminated = false;
  ActivationPolicy activationPolicy = ActivationPolicy::Regular;
};

// An application bundle opened from its location.
struct Bundle {
  std::string path;
  std::optional<std::string> bundleIdentifier;
  ValueDict infoDictionary;
  ValueDict localizedInfoDictionary;
  std::vector<std::string> localizations;
};

class Workspace {
 public:
  virtual std::vector<RunningApp> runningApplications() = 0;  // in the workspace's order
  virtual std::optional<RunningApp> runningApplication(pid_t pid) = 0;
  virtual std::optional<RunningApp> frontmostApplication() = 0;
  virtual bool activateApplication(pid_t pid, bool allWindows) = 0;
  virtual bool terminateApplication(pid_t pid) = 0;  // a normal quit request
  virtual std::optional<std::string> applicationPathForBundleIdentifier(const std::string& bundleId) = 0;
  virtual std::optional<std::string> applicationPathToOpenURL(const std::string& url) = 0;
  virtual std::optional<Bundle> bundleAt(const std::string& path) = 0;
  // A resource of the bundle read as a property list ("InfoPlist" "strings" per localization,
  // "InfoPlist" "loctable" for all of them); nullopt when missing or unreadable.
  virtual std::optional<Value> bundleResource(const std::string& bundlePath, const std::string& name,
                                              const std::string& type, const std::string& localization) = 0;
  virtual std::vector<std::string> preferredLanguages() = 0;
  virtual std::vector<std::string> preferredLocalizations(const std::vector<std::string>& available,
                                                          const std::vector<std::string>& preferred) = 0;
  virtual std::string fileDisplayName(const std::string& path) = 0;

 protected:
  // The installed platform owns its facilities; nobody deletes one through this interface.
  virtual ~Workspace() = default;
};

// The installed backend's workspace.
Workspace& workspace();

}  // namespace orvel
