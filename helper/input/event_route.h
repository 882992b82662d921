// The two ways a synthetic event reaches an application, and the helper's own-input clock.
//
// Contract: any thread (in serve, the work queue posts; the exit path may read lastOwnEvent).
// Posting never waits for the receiving application. Points are global screen points, origin at
// the top-left of the main display, y downwards.
#pragma once

#include <sys/types.h>

#include "platform/events.h"

namespace orvel {

// Where a step's input goes: one process (`global` false: the pointer and the front application
// stay as they are) or the system's input stream at the device level (`global` true: the event
// reaches whatever is in front or under the pointer, and mouse events move the real pointer).
struct InputTarget {
  pid_t pid = 0;
  bool global = false;
};

// The source state the events of one operation are made from: the HID system state for the
// device-level stream, a private one for a single process.
EventSourceState sourceFor(const InputTarget& target);

// Posts one event: at the HID tap for a global target (then lastOwnEvent moves to now), else to
// the process, through the window server's private route when it exists, else the public one.
void postEvent(const InputTarget& target, const InputEvent& event);

// Absolute time (Clocks::absoluteTime) of the helper's last device-level event; 0 before the
// first. Only grows. Written with an atomic store, so any thread may read it.
double lastOwnEvent();

// Sleeps the calling thread; the waits between events and records are part of how applications
// read them (they give the application time to handle what came before).
void pauseMs(int milliseconds);

}  // namespace orvel
