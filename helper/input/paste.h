// Putting text into an application through the general pasteboard, and the user's clipboard back.
//
// Contract: runs on the calling thread (the work queue in serve); blocks about 300 ms after the
// paste (plus the menu search when asked for). Holds the process open (exit_hold.h) while the
// user's clipboard is only in memory: an exit that is waiting cuts the waits short and the
// clipboard is put back first. Once an exit has begun, a paste touches nothing.
#pragma once

#include <string>

#include "input/event_route.h"
#include "input/menu_equivalent.h"

namespace orvel {

// Saves every item and type on the pasteboard, puts the text there, presses the menu's cmd+v
// (when `menuFirst`) or posts cmd+v to the target, waits 300 ms, and then puts the saved items
// back unless somebody else wrote to the pasteboard meanwhile. Answers the menu press result
// (kMenuNotPressed when the keys were posted), or kMenuInterrupted, with nothing done, when the
// process is already ending.
MenuPress pasteText(const InputTarget& target, const std::string& text, bool menuFirst);

}  // namespace orvel
