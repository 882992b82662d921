// The window list's options applied to the X session's windows, as the window server applies
// them: on screen only, the windows above or below one window (with or without it), that one
// window alone, and the desktop's own windows left out.
//
// Contract: pure, any thread, never blocks. Input and output are front to back.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/linux/x_session.h"
#include "platform/window_server.h"

namespace orvel::linux_desktop {

// One record per window the options keep: number = the client window, bounds = its frame with
// decorations, name = its title, owner name = its WM_CLASS class, alpha 1, on screen when it is
// viewable and not minimized.
std::vector<WindowRecord> selectWindows(const std::vector<XClientWindow>& frontToBack, std::uint32_t options,
                                        std::uint32_t relativeTo);

}  // namespace orvel::linux_desktop
