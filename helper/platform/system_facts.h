// System facts and permissions: the system's version, the permissions granted to this process,
// the login session and the user's idle time.
//
// Contract: every call may be made from any thread; none waits for another application except
// aeDeterminePermissionToAutomateTarget, which may wait for the target application (and, when
// asked to, for the user's answer to the consent prompt). Results are read at the moment of the
// call and owned by the caller.
#pragma once

#include <optional>
#include <string>

#include "platform/value.h"

namespace orvel {

struct OSVersion {
  long major = 0;
  long minor = 0;
  long patch = 0;
};

// Status codes of the Apple Events permission query (and of other process look-ups), as the
// system numbers them.
inline constexpr int kAENoError = 0;                          // permitted
inline constexpr int kAEProcessNotFound = -600;               // the target is not running
inline constexpr int kAEEventNotHandled = -1708;              // the target did not handle the query
inline constexpr int kAETargetAddressNotPermitted = -1742;    // the target may never be automated
inline constexpr int kAEEventNotPermitted = -1743;            // the user denied automation
inline constexpr int kAEEventWouldRequireUserConsent = -1744;  // not decided yet; asking would prompt

// Which desktop the backend serves ("sim" or "linux") and which of its facilities work there. A
// facility that is not available answers harmlessly (posting does nothing, the pasteboard is empty,
// panels are never shown); the commands that need it refuse instead of pretending.
struct DesktopFacts {
  std::string name;
  bool input = true;
  bool pasteboard = true;
  bool overlay = true;
};

class SystemFacts {
 public:
  virtual DesktopFacts desktopFacts() = 0;
  virtual OSVersion osVersion() = 0;
  // Whether this process may use the accessibility interface.
  virtual bool axIsProcessTrusted() = 0;
  // Whether this process may capture the screen (never prompts).
  virtual bool cgPreflightScreenCaptureAccess() = 0;
  // The current session's dictionary; nullopt when there is none.
  virtual std::optional<ValueDict> cgSessionCopyCurrentDictionary() = 0;
  // Seconds since the last input event of any type on the HID system state.
  virtual double cgSecondsSinceLastInputEvent() = 0;
  // Apple Events automation permission for a bundle identifier: one of the kAE status codes above
  // (or another code of the system), or nullopt when no target descriptor could be made.
  virtual std::optional<int> aeDeterminePermissionToAutomateTarget(const std::string& bundleId,
                                                                    bool askUser) = 0;

 protected:
  // The installed platform owns its facilities; nobody deletes one through this interface.
  virtual ~SystemFacts() = default;
};

// The installed backend's system facts.
SystemFacts& systemFacts();

}  // namespace orvel
