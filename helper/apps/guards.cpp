/*
 * Decides which processes belong to Orvel and which are system security prompts, and supplies the
 * errors for refusing them. isOrvelPid tries the parent and own pid first, then a
 * bundle-identifier prefix, then whether the process runs from the parent's .app bundle.
 * isSystemPrompt checks a fixed set of prompt identifiers, and for System Settings it inspects the
 * current window for the privacy pane. The parent's bundle path and the privacy pane names are
 * computed once per process state and then only read.
 */
#include "apps/guards.h"

#include "apps/names.h"
#include "ax/readers.h"
#include "ax/windows.h"
#include "build_settings.h"
#include "platform/accessibility.h"
#include "platform/ax_names.h"
#include "platform/process_state.h"
#include "platform/processes.h"
#include "platform/workspace.h"

namespace orvel {
namespace {

constexpr const char* kSettingsBundleId = "com.apple.systempreferences";
constexpr const char* kPrivacyMarker = "com.apple.settings.privacyAndSecurity";
constexpr const char* kPrivacyExtension = "/System/Library/ExtensionKit/Extensions/SecurityPrivacyExtension.appex";

bool hasPrefixIgnoringCase(const std::string& text, std::string_view prefix) {
  return text.size() >= prefix.size() && equalsIgnoringCase(std::string_view(text).substr(0, prefix.size()), prefix);
}

const std::set<std::string>& systemPromptIds() {
  // The set is allocated and never freed, so it is never destroyed during static destruction.
  static const std::set<std::string>* prompts = new std::set<std::string>{
      "com.apple.SecurityAgent",         "com.apple.authorizationhost",
      "com.apple.LocalAuthentication.UIAgent", "com.apple.UserNotificationCenter",
      "com.apple.accessibility.universalAccessAuthWarn", "com.apple.coreservices.uiagent",
  };
  return *prompts;
}

std::set<std::string> findPrivacyPaneNames() {
  // The English title is always present. The extension's localized and plain display and bundle
  // names are added when its bundle can be read.
  std::set<std::string> found{"Privacy & Security"};
  if (auto bundle = workspace().bundleAt(kPrivacyExtension)) {
    for (const ValueDict* dict : {&bundle->localizedInfoDictionary, &bundle->infoDictionary}) {
      for (const char* key : {"CFBundleDisplayName", "CFBundleName"}) {
        auto entry = dict->find(key);
        if (entry != dict->end() && entry->second.asString()) found.insert(*entry->second.asString());
      }
    }
  }
  return found;
}

// Read once per process state (platform/process_state.h), then only read.
struct OwnBundle {
  std::optional<std::string> path = bundlePathOf(processes().parentPid());  // the desktop app's bundle
};
struct PrivacyPaneNames {
  std::set<std::string> names = findPrivacyPaneNames();
};

}  // namespace

std::optional<std::string> bundlePathOf(pid_t pid) {
  auto path = processes().processPath(pid);
  if (!path) return std::nullopt;
  auto at = path->find(".app/");
  if (at == std::string::npos) return std::nullopt;
  // The path is cut just after the first ".app/", so "/Applications/X.app/Contents/MacOS/X" gives
  // "/Applications/X.app/" with its trailing slash.
  return path->substr(0, at + 5);
}

bool isOrvelPid(pid_t pid) {
  if (pid <= 0) return false;
  pid_t parent = processes().parentPid();
  if (pid == parent || pid == processes().ownPid()) return true;
  auto app = workspace().runningApplication(pid);
  // Any app whose identifier starts with the own-bundle prefix counts, whatever its relation to
  // this process.
  if (app && app->bundleIdentifier && hasPrefixIgnoringCase(*app->bundleIdentifier, kOwnBundlePrefix)) return true;
  const auto& ownBundle = processState().part<OwnBundle>().path;
  // This catches helper processes inside the desktop app's bundle; when the parent has no bundle
  // path, nothing matches here.
  return ownBundle && bundlePathOf(pid) == ownBundle;
}

const std::set<std::string>& privacyPaneNames() { return processState().part<PrivacyPaneNames>().names; }

ElementRef holderOf(const ElementRef& element, int depth, int& budget) {
  // A depth over 10, or a spent budget, ends the search. The budget is shared across the whole
  // walk, so isSystemPrompt visits at most 500 elements.
  if (depth > 10) return {};
  if (budget-- <= 0) return {};
  ValueList children = childrenOf(element);
  // All direct children are checked for the privacy marker before any is descended into. The
  // parent holding the marked child is returned, not the child itself.
  for (const Value& child : children) {
    const ElementRef* ref = child.asElement();
    if (ref && axString(axAttribute(*ref, kAXIdentifierAttribute)) == kPrivacyMarker) return element;
  }
  for (const Value& child : children) {
    const ElementRef* ref = child.asElement();
    if (!ref) continue;
    if (ElementRef holder = holderOf(*ref, depth + 1, budget)) return holder;
  }
  return {};
}

bool isSystemPrompt(pid_t pid) {
  if (pid <= 0) return false;
  auto app = workspace().runningApplication(pid);
  if (!app || !app->bundleIdentifier) return false;
  if (systemPromptIds().count(*app->bundleIdentifier)) return true;
  if (*app->bundleIdentifier != kSettingsBundleId) return false;
  // Only System Settings reaches here. It counts as a prompt when its window title is a privacy
  // pane name, or when the element holding the privacy marker is selected.
  ElementRef window = resolveWindow(accessibility().axCreateApplication(pid), pid, 0);
  if (!window) return false;
  if (privacyPaneNames().count(axWindowTitle(window))) return true;
  int budget = 500;
  ElementRef holder = holderOf(window, 0, budget);
  // The selected attribute is read from the holder, not from the marked child.
  return holder && axAttribute(holder, kAXSelectedAttribute).truthy();
}

ErrorValue notAllowedError() {
  return uiFail("app-not-allowed", "That's Orvel itself; Orvel can't look at or operate its own windows");
}

ErrorValue siteNotAllowedError() {
  return uiFail("app-not-allowed", "That's Orvel's own site; Orvel can't look at or operate it");
}

ErrorValue systemPromptError() {
  return uiFail("system-prompt",
                "That's a macOS security or privacy prompt; Orvel doesn't answer those for the user. Tell the user "
                "to handle it themselves");
}

}  // namespace orvel
