#include "act/window_server_focus.h"

#include <string>
#include <string_view>
#include <vector>

#include "act/keys_entry.h"
#include "act/targeting.h"
#include "apps/names.h"
#include "apps/own_site.h"
#include "input/key_combo.h"
#include "input/sky.h"
#include "platform/text.h"

namespace orvel {
namespace {

constexpr std::string_view kSafariPrefix = "com.apple.Safari";

bool isSafari(const RunningApp& app) {
  if (!app.bundleIdentifier || app.bundleIdentifier->size() < kSafariPrefix.size()) return false;
  return equalsIgnoringCase(std::string_view(*app.bundleIdentifier).substr(0, kSafariPrefix.size()), kSafariPrefix);
}

// The field the step goes to lies in a web page: the step's element (a target that cannot be found
// counts as none; the step reports it when it focuses), or the application's focused element.
bool fieldInWebArea(const Step& step, ActContext& ctx, pid_t pid) {
  if (step.target.element) {
    Located at;
    ErrorValue ignored;
    return locate(step.target, ctx, at, ignored) && axInWebArea(at.element);
  }
  return axInWebArea(focusedElement(pid));
}

}  // namespace

bool isCommandShortcut(const Step& step) {
  if (step.kind == StepKind::Paste) return true;
  if (step.kind != StepKind::Key) return false;
  std::vector<std::string> pieces = splitKeyCombo(lowerAscii(step.keys));
  bool command = false;
  for (const std::string& piece : pieces) command = command || piece == "cmd";
  return command && utf16Length(pieces.back()) == 1;
}

bool wantsWindowServerFocus(const Step& step, ActContext& ctx, const RunningApp& target, std::uint32_t window,
                            bool background) {
  if (!background || window == 0 || !skyFocusAvailable()) return false;
  if (isCommandShortcut(step) || appHasLazyWeb(target)) return true;
  return isSafari(target) && fieldInWebArea(step, ctx, target.pid);
}

}  // namespace orvel
