// Matching accessibility windows to window-server windows: by the private window-number getter,
// by window number, and by frame.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <set>

#include "ax/readers.h"
#include "platform/window_server.h"

namespace orvel {

// Two frames match when each of x, y, width and height differs by less than this.
inline constexpr double kFrameTolerance = 4.0;
bool framesMatch(const Rect& a, const Rect& b);

// The window-server number of a window element through the private getter; 0 when the getter is
// missing or fails.
std::uint32_t axWindowNumber(const ElementRef& element);
// The numbers of every accessibility window of the process, leaving out 0.
std::set<std::uint32_t> axWindowNumbers(pid_t pid);
std::set<std::uint32_t> axWindowNumbers(pid_t pid, Unanswered& unanswered);
// The application's window whose frame matches, else its main window when that is a window.
ElementRef axWindow(const ElementRef& app, const Rect& frame);
ElementRef axWindow(const ElementRef& app, const Rect& frame, Unanswered& unanswered);
// The window with that number (0: the focused, main or first window). A number owned by another
// process never resolves.
ElementRef resolveWindow(const ElementRef& app, pid_t pid, std::uint32_t windowNumber);
// resolveWindow for a non-zero number; empty for 0.
ElementRef axWindowWithNumber(pid_t pid, std::uint32_t windowNumber);
// The window list's record of that window (0: none).
std::optional<WindowRecord> cgWindowInfo(std::uint32_t windowNumber);
// The number of the process's layer-0 window with that frame: on-screen windows first, then all.
std::uint32_t windowNumberByFrame(pid_t pid, const Rect& frame);
std::uint32_t numberByFrameIn(std::uint32_t listOption, pid_t pid, const Rect& frame);

}  // namespace orvel
