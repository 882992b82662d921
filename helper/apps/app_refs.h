// Naming applications the way the assistant does and finding the one meant: by shown name in any
// letter case, by localized or bundle name, by the bundle's file name, or by bundle identifier.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "ax/readers.h"
#include "platform/window_server.h"
#include "platform/workspace.h"

namespace orvel {

using NameList = std::vector<std::string>;

// Appends a name unless it is not a string, empty after trimming, or already listed in any letter
// case; a trailing ".app" is dropped first.
void addName(NameList& names, const Value& value);
// The names of a bundle: the first name, its localized name, display name, bundle name, file name.
NameList bundleNames(const std::optional<Bundle>& bundle, const std::optional<std::string>& firstName);
// The bundle's display name (else bundle name) in the user's preferred localization.
std::optional<std::string> localizedAppName(const std::optional<Bundle>& bundle);
NameList appNames(const RunningApp& app);

std::optional<RunningApp> findRunningApp(const std::string& text);
// The running application of a process; waits up to about 250 ms for one that is starting.
std::optional<RunningApp> runningAppForPid(pid_t pid);
// The application the user works in: the frontmost one, unless that is Orvel.
std::optional<RunningApp> frontApp();

// The app reference record: name, names, bundleId, pid, front.
rapidjson::Value appRef(const RunningApp& app, rapidjson::Document::AllocatorType& allocator);
// The same without "front", for a pid; nullopt for pid 0 or less or no such application.
std::optional<rapidjson::Value> pointAppRef(pid_t pid, rapidjson::Document::AllocatorType& allocator);

// Normal windows of other processes: layer 0, visible, at least 60 × 40 points; front to back.
std::vector<WindowRecord> layerZeroWindows(std::uint32_t listOption);
std::optional<RunningApp> ownerOfWindow(std::uint32_t windowNumber);
// The process that owns the screen point (0 when none); `elementPid` gets the process of the
// accessibility element there.
pid_t pidAtPoint(Point point, pid_t* elementPid = nullptr);
// The same within a command that asks an application no more once it let a call time out: the
// application of the topmost window at the point is not asked when it did not answer before, and
// is remembered when it does not answer now.
pid_t pidAtPoint(Point point, pid_t* elementPid, Unanswered& unanswered);

}  // namespace orvel
