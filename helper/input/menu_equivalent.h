// Running a command shortcut (cmd+v, cmd+shift+z) through the application's menu bar instead of
// posting its keys: the item that carries the shortcut is found through accessibility and pressed.
//
// Contract: runs on the calling thread (the work queue in serve). Blocks on accessibility calls to
// the application (each bounded by the messaging timeout); the search lasts at most about 1.5 s
// and visits at most 1500 elements, and stops at once on a cancel, the job's deadline or a
// pending exit. A press that succeeded waits 100 ms for the command to run.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "job/error_value.h"
#include "platform/value.h"

namespace orvel {

// What a press through the menu came to.
enum MenuPress : int {
  kMenuNotPressed = 0,   // not a command shortcut, no menu bar, or no item found in time
  kMenuPressed = 1,      // the item was found and pressed
  kMenuPressFailed = 2,  // the item was found but the press reported an error: it may have run
  kMenuInterrupted = 3,  // no item found, and the job was interrupted
};

// The shared state of one search: elements visited so far, its deadline (monotonic seconds) and
// whether it has been stopped.
struct MenuSearch {
  int visited = 0;
  double deadline = 0;
  bool stopped = false;
};

// Modifier mask of menu-item shortcuts (the command key is implied).
inline constexpr int kMenuModShift = 1;
inline constexpr int kMenuModOption = 2;
inline constexpr int kMenuModControl = 4;

// Presses the enabled menu item of the application whose shortcut is `combo` (modifier words and
// one character, with "cmd" among the words).
MenuPress pressMenuEquivalent(pid_t pid, const std::string& combo);

// Depth-first over "AXChildren" down to depth 5: the first enabled menu item whose shortcut
// character (upper-cased) is `key` and whose modifiers equal `mask` (none given counts only for 0).
ElementRef findMenuItem(const ElementRef& element, const std::string& key, int mask, int depth, MenuSearch& search);

// The error for kMenuPressFailed or kMenuInterrupted.
ErrorValue menuFailedError(MenuPress result, const std::string& combo);

}  // namespace orvel
