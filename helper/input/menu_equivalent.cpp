#include "input/menu_equivalent.h"

#include <vector>

#include "ax/readers.h"
#include "input/event_route.h"
#include "input/key_combo.h"
#include "platform/utf16.h"
#include "job/exit_hold.h"
#include "job/job.h"
#include "platform/clocks.h"

namespace orvel {

namespace {

constexpr int kMaxDepth = 5;
constexpr int kMaxVisits = 1500;
constexpr double kSearchSeconds = 1.5;

std::string upperAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

bool matches(const ElementRef& item, const std::string& key, int mask) {
  auto character = axString(axAttribute(item, "AXMenuItemCmdChar"));
  if (!character || upperAscii(*character) != key) return false;
  Value modifiers = axAttribute(item, "AXMenuItemCmdModifiers");
  if (modifiers.isNull()) {
    if (mask != 0) return false;
  } else if (modifiers.kind() != Value::Kind::Number || modifiers.asNumber().value() != mask) {
    return false;
  }
  return axAttribute(item, "AXEnabled").truthy();
}

}  // namespace

ElementRef findMenuItem(const ElementRef& element, const std::string& key, int mask, int depth, MenuSearch& search) {
  if (depth > kMaxDepth) return {};
  for (const Value& entry : childrenOf(element)) {
    if (search.stopped) return {};
    if (search.visited >= kMaxVisits || clocks().mediaTime() > search.deadline || jobInterrupt() || exitPending()) {
      search.stopped = true;
      return {};
    }
    ++search.visited;
    const ElementRef* child = entry.asElement();
    if (!child) continue;
    if (axRole(*child) == std::optional<std::string>("AXMenuItem") && matches(*child, key, mask)) return *child;
    if (ElementRef found = findMenuItem(*child, key, mask, depth + 1, search)) return found;
  }
  return {};
}

MenuPress pressMenuEquivalent(pid_t pid, const std::string& combo) {
  std::vector<std::string> parts = splitKeyCombo(lowerAscii(combo));
  bool hasCommand = false;
  for (const auto& p : parts) hasCommand = hasCommand || p == "cmd";
  if (parts.size() < 2 || toUtf16(parts.back()).size() != 1 || !hasCommand) return kMenuNotPressed;
  std::string key = upperAscii(parts.back());
  int mask = 0;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    if (parts[i] == "shift") mask |= kMenuModShift;
    if (parts[i] == "alt") mask |= kMenuModOption;
    if (parts[i] == "ctrl") mask |= kMenuModControl;
  }
  ElementRef menuBar = axElementAttribute(accessibility().axCreateApplication(pid), "AXMenuBar");
  if (menuBar) {
    MenuSearch search;
    search.deadline = clocks().mediaTime() + kSearchSeconds;
    if (ElementRef item = findMenuItem(menuBar, key, mask, 0, search)) {
      if (accessibility().axPerformAction(item, "AXPress") != kAXErrorSuccess) return kMenuPressFailed;
      pauseMs(100);
      return kMenuPressed;
    }
  }
  return jobInterrupt() ? kMenuInterrupted : kMenuNotPressed;
}

ErrorValue menuFailedError(MenuPress result, const std::string& combo) {
  if (result == kMenuInterrupted) {
    return uiFail(jobInterrupt().value_or("cancelled"), "stopped while looking for the menu item; nothing was sent");
  }
  return uiFail("internal", "The app's menu item for " + combo +
                                " didn't confirm it ran; it may or may not have happened, so look before trying again");
}

}  // namespace orvel
