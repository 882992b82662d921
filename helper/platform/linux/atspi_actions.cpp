// AT-SPI action names as the helper's actions. Toolkits name the same thing differently (GTK's
// "click" and "activate", Chromium's "press", "jump" and "check"); the logic knows the platform's
// names ("AXPress" numbers an element and is what a click performs, "AXShowMenu" opens a context
// menu). A name without an equivalent is kept as the application wrote it.
#include <algorithm>
#include <cctype>
#include <string_view>

#include "platform/linux/atspi_tables.h"

namespace orvel::linux_desktop {
namespace {

struct Entry {
  const char* atspi;
  const char* ax;  // nullptr: the name stands for no action of its own
};

constexpr Entry kActions[] = {
    // What pressing the control does: the platform's one press action.
    {"click", "AXPress"},
    {"press", "AXPress"},
    {"activate", "AXPress"},
    {"jump", "AXPress"},          // Chromium's links
    {"open", "AXPress"},          // Chromium's buttons that open a popup
    {"check", "AXPress"},         // Chromium's check boxes and radio buttons
    {"uncheck", "AXPress"},
    {"toggle", "AXPress"},        // GTK's switches and toggle cells
    {"select", "AXPress"},        // Chromium's list options
    {"menu", "AXShowMenu"},
    {"popup", "AXShowMenu"},
    {"showContextMenu", "AXShowMenu"},  // Chromium offers it on every element
    {"increment", "AXIncrement"},
    {"decrement", "AXDecrement"},
    {"cancel", "AXCancel"},
    {"confirm", "AXConfirm"},
    {"scrollToVisible", "AXScrollToVisible"},
    // Chromium names its default action after what the element does; an element that does
    // nothing gets "doDefault", and the text inside a link "clickAncestor" (the link is pressed).
    // Neither is an action of the element itself, so an element offering only these is not one
    // to press (and is not numbered for it).
    {"doDefault", nullptr},
    {"clickAncestor", nullptr},
};

// GTK hands out its action names localized and capitalized ("Click"): compared without case.
bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

const Entry* entryOf(const std::string& name) {
  for (const Entry& entry : kActions) {
    if (sameName(name, entry.atspi)) return &entry;
  }
  return nullptr;
}

}  // namespace

std::optional<std::string> axActionFor(const std::string& atspiName) {
  const Entry* entry = entryOf(atspiName);
  if (!entry) return atspiName;
  if (!entry->ax) return std::nullopt;
  return std::string(entry->ax);
}

std::vector<std::string> axActionsFor(const std::vector<std::string>& atspiNames) {
  std::vector<std::string> names;
  for (const std::string& atspi : atspiNames) {
    std::optional<std::string> ax = axActionFor(atspi);
    if (!ax || ax->empty()) continue;
    if (std::find(names.begin(), names.end(), *ax) == names.end()) names.push_back(std::move(*ax));
  }
  return names;
}

std::optional<int> atspiActionIndex(const std::vector<std::string>& atspiNames, const std::string& axAction) {
  for (std::size_t i = 0; i < atspiNames.size(); ++i) {
    if (axActionFor(atspiNames[i]) == axAction) return static_cast<int>(i);
  }
  return std::nullopt;
}

}  // namespace orvel::linux_desktop
