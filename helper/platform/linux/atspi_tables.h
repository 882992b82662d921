// The three tables that translate AT-SPI into the names the helper reads: roles (atspi_roles.cpp),
// states (atspi_states.cpp) and actions (atspi_actions.cpp). AT-SPI's numbers are those of
// <atspi/atspi-constants.h>.
//
// Contract: pure functions of their arguments; any thread; nothing blocks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvel::linux_desktop {

// A set of AT-SPI states: bit n stands for AtspiStateType n (the two 32-bit words AT-SPI sends,
// low word first).
using StateSet = std::uint64_t;

bool hasState(StateSet states, int state);

// What decides an element's role beyond its own AT-SPI role.
struct RoleFacts {
  std::uint32_t role = 0;            // AtspiRole
  std::uint32_t parentRole = 0;      // AtspiRole of the parent; 0 (invalid) when unknown
  StateSet states = 0;
  bool topLevel = false;             // a child of the application element: a window of its own
  bool hasCellChildren = false;      // a table cell that holds table cells (a tree view's row)
};

struct RoleNames {
  std::string role;                  // "AXButton", ...; never empty
  std::optional<std::string> subrole;
  bool operator==(const RoleNames&) const = default;
};

// The role and subrole an element answers.
RoleNames axRoleFor(const RoleFacts& facts);

// Whether an element of this AT-SPI role is a window when it stands at the top of an application.
bool isWindowRole(std::uint32_t role);

// The helper's name for an AT-SPI action name ("click" -> "AXPress"); nullopt for the names that
// stand for no action of their own (Chromium's "doDefault" on elements without a default action).
// Names without an equivalent keep the application's own name.
std::optional<std::string> axActionFor(const std::string& atspiName);

// The element's actions as the helper names them, in the application's order, each once.
std::vector<std::string> axActionsFor(const std::vector<std::string>& atspiNames);

// The AT-SPI action name to perform for one of the helper's action names: the first of the
// element's actions that translates to it; nullopt when none does.
std::optional<int> atspiActionIndex(const std::vector<std::string>& atspiNames, const std::string& axAction);

// State-derived attributes.
bool axEnabled(StateSet states);    // sensitive or enabled
bool axFocused(StateSet states);
bool axSelected(StateSet states);
bool axBusy(StateSet states);
bool axMinimized(StateSet states);  // iconified
// A check box's, radio button's or toggle's value on the platform: 0 off, 1 on, 2 mixed.
int axCheckValue(StateSet states);
// Whether an element with these states is drawn at all, given its screen position when known:
// GTK 3 reports an unmapped element (a closed menu's items, a hidden popover, a page of a notebook
// behind another) at the smallest 32-bit position while keeping it "visible".
bool isDrawn(StateSet states, std::optional<std::int32_t> x, std::optional<std::int32_t> y);
// Whether deciding isDrawn needs the element's position.
bool drawnNeedsPosition(StateSet states);
// The position GTK 3 gives elements that are not drawn.
inline constexpr std::int32_t kUnmappedPosition = -2147483647 - 1;

}  // namespace orvel::linux_desktop
