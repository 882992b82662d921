// Whether the user's screen is locked: the commands that read or operate other applications
// refuse while it is, and the status command reports it.
//
// Contract: any thread; reads the window server's session facts and never blocks.
#pragma once

namespace orvel {

// True when the session's screen is locked or the session is not the one on the console.
bool screenLocked();

}  // namespace orvel
