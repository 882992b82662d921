// Mouse and scroll input: clicks, scrolls, drags, and saving and restoring the pointer.
//
// Contract: runs on the calling thread (the work queue in serve) and blocks for the waits between
// events given with each operation; returns when every event has been posted. Points are global
// screen points (origin top-left of the main display, y downwards). Window number 0 means none.
#pragma once

#include <cstdint>
#include <string>

#include "input/event_route.h"

namespace orvel {

// A global target first moves the pointer there. Then per click i (1..count, a count below 1 is
// 1): press with click state i, 30 ms, release, 60 ms. Button 0 is the left, 1 the right. Posts
// nothing when the job is already interrupted; once begun, the clicks are one gesture and all go
// out, so the caller bounds the count (each click takes 90 ms).
void postClick(const InputTarget& target, std::uint32_t window, int button, int count, Point point);

// Direction "up", "down", "left" or "right" (anything else scrolls down); `amount` line events
// (at least 1), 15 ms apart, each at the point. A global target first moves the pointer there.
// Stops before the next event when the job is interrupted.
void postScroll(const InputTarget& target, std::uint32_t window, const std::string& direction, int amount,
                Point point);

// A left-button drag on the device-level stream: move, 50 ms, press, 80 ms, twelve drag steps 16
// ms apart (the last exactly on `to`), 80 ms, release. While the button is down the process does
// not end: an exit that is waiting lets the drag release the button at once, where it is. Once an
// exit has begun, posts nothing.
void postDrag(Point from, Point to);

// Where the pointer is now.
Point pointerLocation();
// Puts the pointer there without generating an event, and lets mouse movement move it again.
void restorePointer(Point point);

}  // namespace orvel
