// Texts as the element walk and the identity readers take them from accessibility values, and the
// role sets that decide which elements get a number.
//
// Contract: any thread; pure functions that never block. The role sets are built once on first
// use (thread-safe static initialisation) and then only read; the references stay valid for the
// life of the process. Lengths are UTF-16 code units, as the platform counts them, and cuts are
// platform/text.h's cutUtf16; texts are valid UTF-8.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "platform/text.h"
#include "platform/value.h"

namespace orvel {

inline constexpr std::size_t kWalkValueLimit = 2000;  // one value's text
inline constexpr std::size_t kWalkNameLimit = 200;    // names, descriptions, row labels

// A value as text: a string unchanged, rich text's plain characters, a number's decimal text, a
// URL's absolute string; null for anything else. Cut to 2000 UTF-16 code units.
std::optional<std::string> textOf(const Value& value);
// Role or subrole is "AXSecureTextField": nothing that could hold typed text is read.
bool isSecure(const std::optional<std::string>& role, const std::optional<std::string>& subrole);
// The first non-empty of title, description and placeholder cut to 200, else the empty string.
std::string identityName(const std::optional<std::string>& title, const std::optional<std::string>& description,
                         const std::optional<std::string>& placeholder);

// Role and action names all begin "AX": their length and a few letters after it tell the few
// names of a set apart at once, where hashing every byte costs more than the look-up it serves
// (the walk asks for every element).
struct ShortNameHash {
  std::size_t operator()(std::string_view name) const {
    std::size_t hash = name.size();
    if (!name.empty()) hash = hash * 131 + static_cast<unsigned char>(name.back());
    if (name.size() > 3) hash = hash * 131 + static_cast<unsigned char>(name[2]) * 7 + static_cast<unsigned char>(name[3]);
    return hash;
  }
};
using RoleSet = std::unordered_set<std::string_view, ShortNameHash>;
// Editable text roles (numbered only outside rows and cells, when pressable or settable).
const RoleSet& textRoles();
// Roles that are always numbered.
const RoleSet& interactiveRoles();
// Actions that alone do not make an element worth a number.
const RoleSet& passiveActions();

}  // namespace orvel
