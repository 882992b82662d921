// The stacking order of the simulated window server and which application is in front, as
// activation, raising a window, a click and quitting change them.
//
// Contract: free functions on a Desktop; the caller holds the desktop's lock (simLock_) and no
// other. The window list runs front to back across all layers; every reordering here keeps the
// places each layer holds in the list, so a window only changes places with windows of its own
// layer (a bar above the windows stays above them, the desktop picture below).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>

#include "platform/sim/desktop.h"

namespace orvel::sim {

// Moves the windows that pass `moving` in front of the other windows of their layer, keeping the
// order among them and among the others.
void bringWindowsForward(Desktop& desktop, const std::function<bool(const SimWindow&)>& moving);

// Raises the window within its application: it takes the place of the application's front-most
// window of its layer, in front of it. Windows of other applications keep their places, so it
// comes over them only where its application's front window already was. No such window: nothing.
void raiseWithinApp(Desktop& desktop, std::uint32_t number);

// Makes the window element (a child of the application element) the first of the application's
// windows among the application element's children: the application's main and focused window.
void makeFirstWindowElement(SimApp& app, std::uint64_t window);

// Makes the application the only active one, unhides it and brings its windows forward: all of
// them, or with `allWindows` false only its front-most window on screen. Whether the application
// lets itself be activated (comesForward) is for the caller to decide.
void bringAppForward(Desktop& desktop, SimApp& app, bool allWindows);

// After the active application `quit` has ended: the application of the front-most normal window
// on screen becomes active (none when no running, unhidden application has one).
void passActivationOn(Desktop& desktop, pid_t quit);

}  // namespace orvel::sim
