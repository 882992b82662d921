// Background delivery through the window server: clicking a point in a background window, giving a
// background window keyboard focus, keeping a partly visible window's content drawn while it is
// covered (switching its occlusion notifications off until the helper ends), and telling whether an
// application embeds a web engine. Every route uses private window-server functions
// (input/private_symbols.h) and declines when the ones it needs are absent; the caller then falls
// back to ordinary events.
//
// Contract: call from the work queue (the one thread that runs commands), except releaseAll, which
// runs on whatever thread ends the process. skyClick, skyFocusBegin and skyFocusEnd sleep on the
// calling thread for fixed waits (a double click on a background application takes about a third
// of a second); the others return at once. Points and bounds are global screen points, origin at the
// top-left corner of the main display, y downwards. Nothing here reports an error: an operation
// answers false, kKeepVisibleUnavailable or nothing, and has then sent nothing.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include "platform/value.h"
#include "platform/workspace.h"

namespace orvel {

// Whether the window server can give a background window keyboard focus (skyFocusBegin).
bool skyFocusAvailable();

// Whether the application embeds a web engine, from the names in its bundle's "Contents/Frameworks".
// The first answer for a pid is kept for the life of the process state (under lazyWebLock,
// sky_lazy_web.cpp), so it is also safe from other threads.
bool appHasLazyWeb(const RunningApp& app);

// Answers of skyKeepVisible.
inline constexpr int kKeepVisiblePinned = 0;       // notifications are off now (or already were)
inline constexpr int kKeepVisibleCovered = 1;      // nothing to do: no area, or covered entirely
inline constexpr int kKeepVisibleUnavailable = 2;  // no route, or the window server refused

// Switches off the window's occlusion notifications, so that it keeps drawing while the helper reads
// it, unless other applications' normal windows cover every point of a 16 x 16 grid over `bounds`.
// The previous setting is kept in the pinned map (guarded by pinnedLock, sky_keep_visible.cpp, held
// for the whole call including the window-list query) and put back by releaseAll when the process
// ends through endProcess. Asking again for a pinned window answers kKeepVisiblePinned at once.
int skyKeepVisible(std::uint32_t window, Rect bounds);

// Puts back the previous occlusion setting of every pinned window and empties the map; later
// skyKeepVisible calls answer kKeepVisibleUnavailable, since the process is ending. Registered to run
// once at process end by the first skyKeepVisible that has the route. Any thread; takes pinnedLock.
void releaseAll();

// Gives the background window keyboard focus: an activate record, then a press and a release on the
// window. A press or release the window server refuses is undone with a deactivate record. True
// when the window took focus; the caller then ends it with skyFocusEnd.
bool skyFocusBegin(pid_t pid, std::uint32_t window);
void skyFocusEnd(pid_t pid, std::uint32_t window);

// Clicks (x, y) once or twice in the window with `bounds`, delivered to the process through the
// window server and the public per-process route, without bringing it forward; a process that is not
// frontmost is told it is active for the click and inactive afterwards. False, with nothing sent,
// when the route is missing, the count is not 1 or 2, or the point is outside the window; once events
// go out the answer is true.
bool skyClick(pid_t pid, std::uint32_t window, int clickCount, double x, double y, Rect bounds);

}  // namespace orvel
