// The agent cursor's motion: where it enters, the spring that carries its tip to the goal, the
// arrival rule, the click pulse's progress, following a moving window, and the panel's placement.
//
// Contract: pure arithmetic on values passed in; any thread; never blocks. Points and vectors are
// top-left points (see coordinates.h), except the panel origin, which is bottom-left.
#pragma once

#include "platform/value.h"

namespace orvel {

// Where the tip is, where it is heading, and its velocity in points per second.
struct CursorMotion {
  Point pos;
  Point goal;
  Point vel;
};

// The cursor panel is 72 points square and the arrow's tip sits 24 points from its left and top.
inline constexpr double kCursorPanelSize = 72;
inline constexpr double kCursorTip = 24;
// Seconds a click pulse runs.
inline constexpr double kPulseSeconds = 0.32;

// The first position of a showing: 90 points left of and 70 points above the goal, but never
// closer than 4 points to the top-left corner of the goal's screen (`screen` in top-left points),
// so the cursor glides in from up and to the left without starting off that screen.
Point cursorEntry(Point goal, Rect screen);

// A tick's time step: the time since the last tick, never negative and at most 1/30 s however
// long the main thread was busy, so the spring never takes a step large enough to go unstable.
double tickStep(double elapsed);

// One tick of the critically damped spring: four sub-steps of dt / 4, each first updating the
// velocity from the distance to the goal, then the position from the velocity.
void springStep(CursorMotion& m, double dt);

// Arrival: closer than 1 point and slower than 30 points per second snaps the tip onto the goal,
// stops it, and answers true.
bool settle(CursorMotion& m);

// The pulse's progress (0 to 1) at `now` for a pulse that started at `pulseStart` (0: none). A
// finished pulse clears `pulseStart` and gives 0.
double pulseProgress(double now, double& pulseStart);

// The target window moved from `origin` to `now`: the cursor travels with it (goal and tip move by
// the same delta) and `origin` follows. Answers whether it moved.
bool followWindow(CursorMotion& m, Point& origin, Point now);

// The cursor panel's origin (bottom-left points) that puts the tip on `pos`.
Point cursorPanelOrigin(Point pos, double primaryHeight);

}  // namespace orvel
