// What the assistant may never read or operate: Orvel's own processes and windows, Orvel's own web
// site, and the system's security and privacy prompts. The tests only answer; the commands refuse.
#pragma once

#include <sys/types.h>

#include <optional>
#include <set>
#include <string>

#include "job/error_value.h"
#include "platform/value.h"

namespace orvel {

// The desktop app that started the helper, the helper itself, any application whose bundle
// identifier has Orvel's prefix, and any process whose executable lies inside the desktop app's
// bundle.
bool isOrvelPid(pid_t pid);
// The outermost application bundle that holds the process's executable ("…/Orvel.app/").
std::optional<std::string> bundlePathOf(pid_t pid);

// A process showing a macOS security or privacy prompt (or Settings on its privacy pane).
bool isSystemPrompt(pid_t pid);
// The element whose direct child carries the privacy pane's marker, searched depth first.
ElementRef holderOf(const ElementRef& element, int depth, int& budget);
// Window titles that mean Settings shows its privacy pane.
const std::set<std::string>& privacyPaneNames();

ErrorValue notAllowedError();
ErrorValue siteNotAllowedError();
ErrorValue systemPromptError();

}  // namespace orvel
