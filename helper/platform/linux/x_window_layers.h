// The layer of a window in the window list, from what the window says it is (its EWMH window
// type) and whether it asked to stay above others: the window levels the logic knows from the
// Mac, so that "layer 0" keeps meaning an application's ordinary windows, negative layers the
// desktop, and higher layers docks, panels, menus, notifications and tooltips.
//
// Contract: pure, any thread, never blocks.
#pragma once

#include <xcb/xcb_ewmh.h>

#include <span>

namespace orvel::linux_desktop {

// Layers on the Mac's scale (its window levels).
inline constexpr long kDesktopLayer = -2147483627;  // the desktop picture and the desktop's own window
inline constexpr long kNormalLayer = 0;
inline constexpr long kFloatingLayer = 3;     // floating panels, torn-off menus, "always on top"
inline constexpr long kDockLayer = 20;
inline constexpr long kStatusLayer = 25;      // notifications
inline constexpr long kPopUpMenuLayer = 101;  // open menus and drop-down lists
inline constexpr long kHelpLayer = 200;       // tooltips
inline constexpr long kDraggingLayer = 500;   // what a drag and drop carries

// `types` is the window's _NET_WM_WINDOW_TYPE in its order of preference (the first one known
// counts; none known means an ordinary window); `above` is _NET_WM_STATE_ABOVE.
long windowLayer(const xcb_ewmh_connection_t& ewmh, std::span<const xcb_atom_t> types, bool above);

// Whether a window of these types is a pop-up: a menu, list, tooltip, notification or drag
// image. The window manager does not manage most of them (override-redirect), so they reach the
// window list by their type alone.
bool isPopUpType(const xcb_ewmh_connection_t& ewmh, std::span<const xcb_atom_t> types);

}  // namespace orvel::linux_desktop
