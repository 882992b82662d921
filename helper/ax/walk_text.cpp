#include "ax/walk_text.h"

#include <cstdint>

#include "platform/ax_names.h"

namespace orvel {
namespace {

// Bytes of the UTF-8 sequence that starts with `lead` and the UTF-16 code units of its character.
// A byte that cannot start a sequence, or a sequence cut short, counts as one byte and one unit:
// texts from other applications are taken as they come, never refused.
struct Sequence {
  std::size_t bytes;
  std::size_t units;
};

Sequence sequenceAt(std::string_view text, std::size_t at) {
  auto byte = static_cast<unsigned char>(text[at]);
  std::size_t bytes = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 1;
  if (at + bytes > text.size()) return {1, 1};
  for (std::size_t i = 1; i < bytes; ++i) {
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return {1, 1};
  }
  return {bytes, bytes == 4 ? 2u : 1u};  // a character beyond U+FFFF is a surrogate pair
}

}  // namespace

std::size_t utf16Length(std::string_view text) {
  std::size_t units = 0;
  for (std::size_t at = 0; at < text.size();) {
    Sequence s = sequenceAt(text, at);
    at += s.bytes;
    units += s.units;
  }
  return units;
}

std::string cutUtf16(std::string_view text, std::size_t limit) {
  // Most texts are short: a text of at most `limit` bytes has at most `limit` units.
  if (text.size() <= limit) return std::string(text);
  std::size_t units = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    Sequence s = sequenceAt(text, at);
    if (units + s.units > limit) break;  // a pair that would be split is left out whole
    units += s.units;
    at += s.bytes;
  }
  return std::string(text.substr(0, at));
}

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
