// The overlay controller: the bar with its Stop button, the glow, and the agent cursor shown
// while the helper acts; the state they share, their timers, placement and the cursor's motion.
//
// Contract:
// - Threads: every panel, view and timer, and all state but the flags below, belong to the main
//   thread (the loop given at construction). begin, moveTo, click, end and barAt are called on
//   the work queue, hold and release on the reader thread; each posts its window work to the main
//   loop and returns. The flags `armed` and `used` and the move counters are atomics written with
//   exchanges; `barOnScreen` is guarded by `barLock_`. No other lock is taken while it is held.
// - Blocking: only moveTo waits, for its own move's arrival, at most 0.45 s, and returns as soon
//   as the job is interrupted or the overlay is hidden.
// - Ownership: the controller lives for the process (tests: until its loop ran everything it
//   posted); panels are made once and reused.
// - Coordinates: arguments are top-left points; panels and screens are bottom-left points
//   (coordinates.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <rapidjson/document.h>

#include "overlay/bar_drawing.h"
#include "overlay/cursor_motion.h"
#include "overlay/fader.h"
#include "overlay/overlay_request.h"
#include "platform/run_loop.h"
#include "platform/toolkit.h"
#include "platform/workspace.h"

namespace orvel {

class OverlayController {
 public:
  // Seconds overlayMoveTo waits for the cursor at most.
  static constexpr double kMoveWait = 0.45;
  // Pixels per point of the bar and cursor images (sharp on a Retina screen); the glow's soft
  // gradients are drawn at one pixel per point.
  static constexpr double kPanelScale = 2;

  // `mainLoop` is the main thread's loop; `userStop` writes the user-stop event.
  OverlayController(std::shared_ptr<RunLoop> mainLoop, std::function<void()> userStop);
  ~OverlayController();
  OverlayController(const OverlayController&) = delete;
  OverlayController& operator=(const OverlayController&) = delete;

  // Work queue.
  void begin(const std::optional<OverlayTexts>& overlay, const std::optional<RunningApp>& app, std::uint32_t window);
  void moveTo(std::uint32_t window, double x, double y);
  void click();
  void end(bool interrupted);
  bool barAt(double x, double y);
  // Reader thread.
  void hold(const HoldArgs& request);
  void release();

  // Main thread.
  void hideAll(bool animated);
  void stopAction();

  // Read by tests on the main thread: the panels (0 until made) and the cursor's state.
  struct Panels {
    PanelId cursor = 0;
    PanelId bar = 0;
    PanelId glow = 0;
  };
  Panels panels() const { return panels_; }
  const CursorMotion& motion() const { return motion_; }
  bool cursorShown() const { return cursorOn_ && placed_; }
  const std::string& barText() const { return barLook_.text; }
  bool tickerRunning() const { return ticker_ != 0; }

 private:
  struct WindowInfo {
    Point origin;  // top-left points
    long level = 0;
  };
  // Main-thread parts.
  void ensureWindows();
  void showBar(const std::string& text, const std::string& stopLabel, const std::optional<Screen>& screen);
  void flashGlow(const Screen& screen);
  void moveOnMain(std::uint64_t move, std::uint32_t window, Point goal);
  void tick();
  void placeCursor();
  void orderCursor();
  bool redrawBar();  // false when the image could not be made (the panel keeps its last one)
  void redrawCursor();
  void barMouse(const PanelMouse& event);
  void takeCursorOff();
  void setBarOnScreen(bool on);
  void markArrived(std::uint64_t move);
  void cancelTimer(RunLoop::TimerId& timer);
  std::optional<WindowInfo> windowInfo(std::uint32_t window);
  std::optional<Screen> mainScreen();
  double now();

  std::shared_ptr<RunLoop> loop_;
  std::function<void()> userStop_;

  // Written by several threads with atomic exchanges, read without a lock.
  std::atomic<bool> armed_{false};  // an act with an overlay runs; moves and clicks do nothing while clear
  std::atomic<bool> used_{false};   // begin showed the overlay for the current act
  // Moves are numbered so that a wait ends only on the arrival of its own move: a tick that runs
  // between a new move and its goal reaching the main thread reports the previous move arrived.
  std::atomic<std::uint64_t> requestedMove_{0};  // the last move number handed out (work queue)
  std::atomic<std::uint64_t> arrivedMove_{0};    // the last move that arrived or was dropped (main)

  std::mutex barLock_;  // guards barOnScreen_ only; held just to copy the rectangle
  std::optional<Rect> barOnScreen_;  // top-left points; nullopt while the bar is off screen

  // Main thread only.
  Panels panels_;
  Fader fader_;
  bool held_ = false;
  bool cursorOn_ = false;  // the cursor is wanted for the current showing
  bool placed_ = false;    // the cursor panel has a position and is on screen
  double pulseStart_ = 0;
  double viewPulse_ = 0;   // the pulse the cursor image was last drawn with
  std::uint32_t target_ = 0;
  Point targetOrigin_;
  CursorMotion motion_;
  std::uint64_t currentMove_ = 0;  // the move whose goal the cursor heads for
  double lastTick_ = 0;
  double lastFollow_ = 0;
  std::uint32_t glowDisplay_ = 0;
  Rect glowFrame_;
  bool glowDrawn_ = false;
  std::optional<Screen> barScreen_;
  Rect barPanelFrame_;  // bottom-left points
  BarLook barLook_;
  RunLoop::TimerId ticker_ = 0;
  RunLoop::TimerId hideTimer_ = 0;
  RunLoop::TimerId glowTimer_ = 0;
  std::uint64_t glowTimerStarts_ = 0;  // tells a glow fade whether a new glow timer started meanwhile
};

}  // namespace orvel
