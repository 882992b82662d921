/*
 * Pure arithmetic on a CursorMotion the caller owns: each tick bounds its time step, advances the
 * spring toward the goal and tests for arrival. Window moves shift goal and tip alike, and the tip
 * is turned into a bottom-left panel origin.
 */
#include "overlay/cursor_motion.h"

#include <algorithm>
#include <cmath>

#include "overlay/coordinates.h"

namespace orvel {
namespace {

// Stiffness and damping: 272.25 = 16.5², and 27.06 is close to twice 16.5 (critical damping 33),
// so the cursor glides in with a slight overshoot in about a third of a second.
constexpr double kStiffness = 272.25;
constexpr double kDamping = 27.06;

}  // namespace

Point cursorEntry(Point goal, Rect screen) {
  // Example: goal (500, 300) on a screen at (0, 0) gives (410, 230); goal (50, 40) is held at (4,
  // 4).
  return Point{std::max(goal.x - 90, screen.x + 4), std::max(goal.y - 70, screen.y + 4)};
}

double tickStep(double elapsed) { return std::min(1.0 / 30, std::max(0.0, elapsed)); }

void springStep(CursorMotion& m, double dt) {
  double h = dt / 4;
  for (int i = 0; i < 4; ++i) {
    // Velocity is updated before position, so each sub-step moves the tip with the new velocity.
    m.vel.x += ((m.pos.x - m.goal.x) * -kStiffness + m.vel.x * -kDamping) * h;
    m.vel.y += ((m.pos.y - m.goal.y) * -kStiffness + m.vel.y * -kDamping) * h;
    m.pos.x += m.vel.x * h;
    m.pos.y += m.vel.y * h;
  }
}

bool settle(CursorMotion& m) {
  double distance = std::hypot(m.pos.x - m.goal.x, m.pos.y - m.goal.y);
  double speed = std::hypot(m.vel.x, m.vel.y);
  if (distance >= 1 || speed >= 30) return false;
  m.pos = m.goal;
  m.vel = Point{};
  return true;
}

double pulseProgress(double now, double& pulseStart) {
  // Example: started at 10.0, at 10.16 p = 0.5; past 10.32 the pulse ends and pulseStart resets.
  double p = pulseStart > 0 ? (now - pulseStart) / kPulseSeconds : 0;
  if (p > 1) {
    pulseStart = 0;
    p = 0;
  }
  return p;
}

bool followWindow(CursorMotion& m, Point& origin, Point now) {
  double dx = now.x - origin.x, dy = now.y - origin.y;
  if (dx == 0 && dy == 0) return false;
  origin = now;
  m.goal = Point{m.goal.x + dx, m.goal.y + dy};
  m.pos = Point{m.pos.x + dx, m.pos.y + dy};
  return true;
}

Point cursorPanelOrigin(Point pos, double primaryHeight) {
  // The tip sits 24 points from the left and 48 from the bottom, so pos (100, 200) with H = 900
  // gives origin (76, 652).
  return Point{roundHalfAway(pos.x - kCursorTip), roundHalfAway(primaryHeight - pos.y - (kCursorPanelSize - kCursorTip))};
}

}  // namespace orvel
