// The window list as the X server and the window manager know it: the managed client windows
// (_NET_CLIENT_LIST_STACKING) and the pop-ups nobody manages (open menus, tooltips), in the
// server's own stacking order of the top-level windows (the window manager's frames and the
// pop-ups), each with its owner, title, class, frame, client area, state and layer.
//
// The reads come in a few waves of pipelined requests: each wave sends all its requests before it
// takes any answer, so a read costs a handful of round trips whatever the number of windows.
//
// Contract: not thread-safe (the caller holds the connection's lock); blocks for those round
// trips to the X server only. Windows that vanish while they are read are left out. Coordinates
// are root-window pixels.
#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <vector>

#include "platform/linux/x_session.h"

namespace orvel::linux_desktop {

// Front to back.
std::vector<XClientWindow> readClientWindows(xcb_connection_t* connection, xcb_ewmh_connection_t& ewmh,
                                             int screen, xcb_window_t root);

// The child of the root that holds `window` (its window manager frame, or the window itself when
// it is not reparented); nullopt when the window is gone.
std::optional<xcb_window_t> topLevelOf(xcb_connection_t* connection, xcb_window_t window, xcb_window_t root);

}  // namespace orvel::linux_desktop
