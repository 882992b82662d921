// Whether the place a typing, key or paste step is about to send its input shows Orvel's own web
// site: the application's focused element, its focused window, or the run's window.
//
// Contract: the work queue. Blocking: the application's first preparation (warm_up.h: up to about
// 2 s, once per process), accessibility calls bounded by the messaging timeout, and up to two
// window scans (each at most 3000 elements, 1.5 s).
#pragma once

#include <sys/types.h>

#include "platform/value.h"

namespace orvel {

// After making sure the application has built its accessibility tree: its focused element lies in
// a web area on the site, or its focused window shows the site, or `window` (when given and not the
// focused window) does.
bool siteFocused(pid_t pid, const ElementRef& window);

}  // namespace orvel
