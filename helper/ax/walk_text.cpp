#include "ax/walk_text.h"

#include "platform/ax_names.h"

namespace orvel {

std::optional<std::string> textOf(const Value& value) {
  const std::string* text = value.asString();
  if (!text) text = value.asRichText();
  if (!text) text = value.asUrl();
  if (text) return cutUtf16(*text, kWalkValueLimit);
  if (value.isNumber()) return numberText(value.asNumber());
  return std::nullopt;
}

bool isSecure(const std::optional<std::string>& role, const std::optional<std::string>& subrole) {
  return role == kAXSecureTextFieldRole || subrole == kAXSecureTextFieldRole;
}

std::string identityName(const std::optional<std::string>& title, const std::optional<std::string>& description,
                         const std::optional<std::string>& placeholder) {
  for (const auto* text : {&title, &description, &placeholder}) {
    if (*text && !(*text)->empty()) return cutUtf16(**text, kWalkNameLimit);
  }
  return std::string();
}

const RoleSet& textRoles() {
  static const RoleSet roles{kAXTextFieldRole, kAXTextAreaRole, kAXComboBoxRole, kAXSearchFieldRole};
  return roles;
}

const RoleSet& interactiveRoles() {
  static const RoleSet roles{"AXButton",      "AXCheckBox",   "AXRadioButton",        "AXPopUpButton",
                             "AXMenuButton",  "AXSlider",     "AXLink",               "AXMenuItem",
                             "AXMenuBarItem", "AXDisclosureTriangle", "AXIncrementor", "AXStepper",
                             "AXColorWell",   "AXDateField",  "AXTimeField",          "AXRow",
                             "AXDockItem",    "AXSecureTextField"};
  return roles;
}

const RoleSet& passiveActions() {
  static const RoleSet actions{"AXScrollToVisible", "AXShowMenu", "AXShowDefaultUI",
                               "AXShowAlternateUI", "AXConfirm",  "AXCancel"};
  return actions;
}

}  // namespace orvel
