// AT-SPI states as the helper's state attributes ("AXEnabled", "AXFocused", "AXSelected",
// "AXElementBusy", "AXMinimized", the value of check boxes) and whether an element is drawn.
#include <atspi/atspi-constants.h>

#include "platform/linux/atspi_tables.h"

namespace orvel::linux_desktop {

bool hasState(StateSet states, int state) {
  return state >= 0 && state < 64 && (states >> state) & 1u;
}

// GTK sets both "sensitive" and "enabled" on a widget the user can use; Chromium sets "enabled"
// alone. Either one means the element is enabled.
bool axEnabled(StateSet states) {
  return hasState(states, ATSPI_STATE_ENABLED) || hasState(states, ATSPI_STATE_SENSITIVE);
}

bool axFocused(StateSet states) { return hasState(states, ATSPI_STATE_FOCUSED); }

bool axSelected(StateSet states) { return hasState(states, ATSPI_STATE_SELECTED); }

// A page still loading says so with "busy", as the platform's web area does with AXElementBusy.
bool axBusy(StateSet states) { return hasState(states, ATSPI_STATE_BUSY); }

bool axMinimized(StateSet states) { return hasState(states, ATSPI_STATE_ICONIFIED); }

// "indeterminate" is the mixed state (2 on the platform); "checked" and "pressed" (a toggle
// button held down) are on.
int axCheckValue(StateSet states) {
  if (hasState(states, ATSPI_STATE_INDETERMINATE)) return 2;
  if (hasState(states, ATSPI_STATE_CHECKED) || hasState(states, ATSPI_STATE_PRESSED)) return 1;
  return 0;
}

// An element that is not "visible" is hidden with everything in it. One that is "visible" but
// not "showing" is either outside what its scrolled parent shows (still there, at its real
// position, as on the platform) or not drawn at all, which GTK 3 tells by the unmapped position.
bool isDrawn(StateSet states, std::optional<std::int32_t> x, std::optional<std::int32_t> y) {
  if (!hasState(states, ATSPI_STATE_VISIBLE)) return false;
  if (hasState(states, ATSPI_STATE_SHOWING)) return true;
  return !(x == kUnmappedPosition || y == kUnmappedPosition);
}

bool drawnNeedsPosition(StateSet states) {
  return hasState(states, ATSPI_STATE_VISIBLE) && !hasState(states, ATSPI_STATE_SHOWING);
}

}  // namespace orvel::linux_desktop
