/*
 * Drives the overlay: the stop bar, a glow flashed on the screen in use, and an animated cursor.
 * begin, moveTo, click, end, hold and release come from the work queue or reader thread and post
 * their work to the main run loop. Everything under the main-thread divider runs on that loop. The
 * atomics (armed_, used_, requestedMove_, arrivedMove_) and the bar rectangle under barLock_ are
 * shared across threads; the rest is touched only by posted tasks and timers. A 60 Hz ticker steps
 * the cursor spring and reports arrivals that end moveTo's wait.
 */
#include "overlay/controller.h"

#include <chrono>
#include <thread>

#include "apps/app_refs.h"
#include "job/job.h"
#include "overlay/coordinates.h"
#include "overlay/cursor_drawing.h"
#include "overlay/glow_drawing.h"
#include "platform/clocks.h"
#include "platform/window_server.h"

namespace orvel {
namespace {

// Panel levels: the bar at the status level, the glow at the screen-saver level; the cursor takes
// its target window's level.
constexpr long kBarLevel = 25;
constexpr long kGlowLevel = 1000;

}  // namespace

OverlayController::OverlayController(std::shared_ptr<RunLoop> mainLoop, std::function<void()> userStop)
    : loop_(std::move(mainLoop)), userStop_(std::move(userStop)), fader_(loop_) {}

// Timers capture this, so all three are cancelled before it goes away.
OverlayController::~OverlayController() {
  cancelTimer(ticker_);
  cancelTimer(hideTimer_);
  cancelTimer(glowTimer_);
}

double OverlayController::now() { return clocks().mediaTime(); }

// A zero id means no timer; afterwards the id is always zero, so calling it twice is harmless.
void OverlayController::cancelTimer(RunLoop::TimerId& timer) {
  if (timer) loop_->cancelTimer(timer);
  timer = 0;
}

std::optional<Screen> OverlayController::mainScreen() {
  auto screens = toolkit().screens();
  if (screens.empty()) return std::nullopt;
  return screens.front();
}

// Window 0, no record or a record without bounds give nothing; a missing layer counts as 0.
std::optional<OverlayController::WindowInfo> OverlayController::windowInfo(std::uint32_t window) {
  if (!window) return std::nullopt;
  auto list = windowServer().cgWindowListCopyWindowInfo(kWindowListIncludingWindow, window);
  if (!list || list->empty() || !list->front().bounds) return std::nullopt;
  const WindowRecord& r = list->front();
  return WindowInfo{Point{r.bounds->x, r.bounds->y}, r.layer.value_or(0)};
}

// ---- Work queue and reader thread ---------------------------------------------------------------

void OverlayController::begin(const std::optional<OverlayTexts>& overlay, const std::optional<RunningApp>& app,
                              std::uint32_t window) {
  // armed_ is set even when no overlay is asked, so moves and clicks of such a command do nothing;
  // used_ tells end whether there is anything to take down.
  armed_.exchange(overlay.has_value());
  if (!overlay) return;
  used_.exchange(true);
  const OverlayTexts& texts = *overlay;
  std::string text = withAppName(texts.working, app ? shownName(*app) : std::string());
  loop_->post([this, text, stop = texts.stop, wanted = texts.cursor, window] {
    ensureWindows();
    cancelTimer(hideTimer_);
    cursorOn_ = wanted;
    if (!wanted) takeCursorOff();
    target_ = window;
    auto info = windowInfo(window);
    std::optional<Screen> screen =
        info ? screenAt(toolkit().screens(), Point{info->origin.x + 40, info->origin.y + 40}) : mainScreen();
    targetOrigin_ = info ? info->origin : Point{};
    showBar(text, stop, screen);
  });
}

void OverlayController::moveTo(std::uint32_t window, double x, double y) {
  if (!armed_.load()) return;
  if (x == 0 && y == 0) return;
  // Moves are numbered from 1; the caller then polls every 10 ms until the main thread reports
  // this number or a later one arrived, for at most kMoveWait seconds, stopping early on
  // jobInterrupt. A move to exactly (0, 0) is dropped without waiting.
  std::uint64_t move = requestedMove_.fetch_add(1) + 1;
  loop_->post([this, move, window, x, y] { moveOnMain(move, window, Point{x, y}); });
  using Clock = std::chrono::steady_clock;
  auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kMoveWait));
  while (arrivedMove_.load() < move && Clock::now() < until && !jobInterrupt()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void OverlayController::click() {
  if (!armed_.load()) return;
  loop_->post([this] {
    // Checked again here: a Stop may have come between the call and this task.
    if (armed_.load() && cursorOn_ && placed_) pulseStart_ = now();
  });
}

void OverlayController::end(bool interrupted) {
  armed_.exchange(false);
  if (!used_.exchange(false)) return;
  loop_->post([this, interrupted] {
    if (held_) return;  // the hold keeps everything on screen
    if (interrupted) {
      hideAll(false);
      return;
    }
    // The bar goes at once; the cursor and glow linger 2 s.
    if (panels_.bar) toolkit().panelOrderOut(panels_.bar);
    setBarOnScreen(false);
    cancelTimer(hideTimer_);
    // The one-shot timer clears its own id first, so hideAll's cancelTimer does not act on a timer
    // that has already fired.
    hideTimer_ = loop_->addTimer(2, 0, [this] {
      hideTimer_ = 0;
      hideAll(true);
    });
  });
}

// Called off the main thread; setBarOnScreen publishes the rectangle under barLock_, already
// flipped to top-left screen coordinates.
bool OverlayController::barAt(double x, double y) {
  std::lock_guard<std::mutex> lock(barLock_);
  return barOnScreen_ && barOnScreen_->contains(Point{x, y});
}

void OverlayController::hold(const HoldArgs& request) {
  if (!request.overlay) return;
  OverlayTexts texts = *request.overlay;
  std::optional<std::string> label;
  std::optional<RunningApp> app;
  if (request.appGiven) {
    if (request.app) {
      const std::string& name = *request.app;
      app = findRunningApp(name);
      if (app) {
        std::string shown = shownName(*app);
        label = withAppName(texts.working, shown.empty() ? name : shown);
      }
    }
    // Asking for an app that is not running, or for no name, shows texts.usingText; a found app
    // shows the working text with its shown name, or the asked name when that is empty.
    if (!app) label = texts.usingText;
  }
  loop_->post([this, texts, label, pid = app ? app->pid : 0] {
    std::optional<Screen> appScreen;
    if (pid) {
      auto list = windowServer().cgWindowListCopyWindowInfo(kWindowListOnScreenOnly | kWindowListExcludeDesktopElements, 0);
      for (const auto& w : list.value_or(std::vector<WindowRecord>{})) {
        // Only on-screen layer-0 windows of the app with bounds count, and the first such window
        // decides the screen.
        if (w.ownerPid != pid || w.layer.value_or(-1) != 0 || !w.bounds) continue;
        appScreen = screenAt(toolkit().screens(), Point{w.bounds->x + 40, w.bounds->y + 40});
        break;
      }
    }
    ensureWindows();
    cancelTimer(hideTimer_);
    bool barVisible = toolkit().panelVisible(panels_.bar);
    {
      std::lock_guard<std::mutex> lock(barLock_);
      barVisible = barVisible && barOnScreen_.has_value();
    }
    held_ = true;
    cursorOn_ = texts.cursor;
    if (!texts.cursor) takeCursorOff();
    std::string text = label ? *label : barVisible ? barLook_.text : texts.usingText;
    // Without an app label the visible bar keeps its text; the screen prefers the app's window,
    // then the bar's current screen, then the main screen, with the next line covering an empty
    // bar screen.
    std::optional<Screen> screen = appScreen ? appScreen : barVisible ? barScreen_ : mainScreen();
    if (!screen) screen = mainScreen();
    showBar(text, texts.stop, screen);
  });
}

void OverlayController::release() {
  loop_->post([this] {
    if (!held_) return;
    held_ = false;
    hideAll(true);
  });
}

// ---- Main thread --------------------------------------------------------------------------------

void OverlayController::ensureWindows() {
  Toolkit& tk = toolkit();
  if (!panels_.cursor) {
    panels_.cursor = tk.panelCreate(PanelStyle{0, true, Rect{0, 0, kCursorPanelSize, kCursorPanelSize}});
    viewPulse_ = 0;
    redrawCursor();
  }
  if (!panels_.bar) {
    panels_.bar = tk.panelCreate(PanelStyle{kBarLevel, false, Rect{0, 0, 260, kBarHeight}});
    tk.panelSetMouseHandler(panels_.bar, [this](const PanelMouse& event) { barMouse(event); });
  }
}

void OverlayController::takeCursorOff() {
  if (panels_.cursor) toolkit().panelOrderOut(panels_.cursor);
  placed_ = false;
  pulseStart_ = 0;
}

void OverlayController::showBar(const std::string& text, const std::string& stopLabel,
                                const std::optional<Screen>& screen) {
  Screen s = screen.value_or(Screen{});
  // The glow flashes only when the bar goes to a different display; hideAll resets glowDisplay_ to
  // 0, so the next show flashes again.
  if (s.displayID != glowDisplay_) {
    glowDisplay_ = s.displayID;
    flashGlow(s);
  }
  barScreen_ = screen;
  // Only what can show is kept, measured and drawn: a request's text may be megabytes long.
  barLook_.text = shownText(text);
  barLook_.stopLabel = shownText(stopLabel);
  barLook_.layout = layoutBar(barLook_.text, barLook_.stopLabel);
  barLook_.pressed = false;
  Toolkit& tk = toolkit();
  barPanelFrame_ = barFrame(screen ? std::optional<Rect>(screen->visibleFrame) : std::nullopt, barLook_.layout.width);
  tk.panelSetFrame(panels_.bar, barPanelFrame_);
  if (redrawBar()) {
    fader_.set(panels_.bar, 1);
    tk.panelOrderFront(panels_.bar);
    setBarOnScreen(true);
  } else {
    // No image: an invisible panel must not take the user's clicks.
    tk.panelOrderOut(panels_.bar);
    setBarOnScreen(false);
  }
  // One 60 Hz ticker is started with the first bar shown and stopped by hideAll; lastTick_ is
  // reset so the first step is not a long gap.
  if (!ticker_) {
    lastTick_ = now();
    ticker_ = loop_->addTimer(1.0 / 60, 1.0 / 60, [this] { tick(); });
  }
}

void OverlayController::flashGlow(const Screen& screen) {
  Toolkit& tk = toolkit();
  if (!panels_.glow) {
    panels_.glow = tk.panelCreate(PanelStyle{kGlowLevel, true, screen.frame});
    glowFrame_ = screen.frame;
  }
  if (!(glowFrame_ == screen.frame) || !glowDrawn_) {
    tk.panelSetFrame(panels_.glow, screen.frame);
    glowFrame_ = screen.frame;
    tk.panelSetImage(panels_.glow, drawGlow(Size{screen.frame.width, screen.frame.height}, 1));
    glowDrawn_ = true;
  }
  fader_.set(panels_.glow, 1);
  tk.panelOrderFront(panels_.glow);
  cancelTimer(glowTimer_);
  std::uint64_t start = ++glowTimerStarts_;
  // After 2 s the glow fades over 0.6 s, is ordered out and gets alpha 1 back, so the next flash
  // starts visible.
  glowTimer_ = loop_->addTimer(2, 0, [this, start] {
    glowTimer_ = 0;
    fader_.fade({panels_.glow}, 0, 0.6, [this, start] {
      if (glowTimerStarts_ != start) return;  // flashed again meanwhile: that flash owns the glow
      toolkit().panelOrderOut(panels_.glow);
      fader_.set(panels_.glow, 1);
    });
  });
}

void OverlayController::hideAll(bool animated) {
  cancelTimer(hideTimer_);
  cancelTimer(ticker_);
  cancelTimer(glowTimer_);
  glowDisplay_ = 0;
  placed_ = false;
  target_ = 0;
  pulseStart_ = 0;
  // The cursor is no longer wanted: a move that comes later (an act going on after a release or a
  // Stop) must not show a cursor that no ticker animates, nor wait for it.
  cursorOn_ = false;
  markArrived(requestedMove_.load());  // a waiting move returns
  setBarOnScreen(false);
  barLook_.pressed = false;
  Toolkit& tk = toolkit();
  std::vector<PanelId> all{panels_.cursor, panels_.glow, panels_.bar};
  if (!animated) {
    for (PanelId p : all) {
      if (p) tk.panelOrderOut(p);
    }
    return;
  }
  // After the 0.18 s fade, a panel that came back into use meanwhile (bar with a ticker, placed
  // cursor, running glow timer) stays on screen; every panel gets alpha 1 back.
  fader_.fade(all, 0, 0.18, [this, all] {
    for (PanelId p : all) {
      if (!p) continue;
      bool inUse = (p == panels_.bar && ticker_) || (p == panels_.cursor && placed_) ||
                   (p == panels_.glow && glowTimer_);
      if (!inUse) toolkit().panelOrderOut(p);
      fader_.set(p, 1);
    }
  });
}

// armed_ is cleared before userStop_ runs, so moves and clicks arriving while the stop is handled
// are ignored.
void OverlayController::stopAction() {
  held_ = false;
  hideAll(false);
  armed_.exchange(false);
  userStop_();
}

void OverlayController::markArrived(std::uint64_t move) {
  // Only the main thread writes it, so the larger number cannot be lost between load and store.
  if (move > arrivedMove_.load()) arrivedMove_.exchange(move);
}

void OverlayController::moveOnMain(std::uint64_t move, std::uint32_t window, Point goal) {
  // Checked again here: a Stop or a release may have come after the move was posted.
  if (!armed_.load() || !cursorOn_) {
    markArrived(move);
    return;
  }
  if (window != target_) {
    target_ = window;
    if (auto info = windowInfo(window)) targetOrigin_ = info->origin;
  }
  motion_.goal = goal;
  currentMove_ = move;
  // An unplaced cursor enters from cursorEntry with zero velocity, on the screen holding the goal,
  // flipped to top-left coordinates; later moves only change the goal.
  if (!placed_) {
    auto screens = toolkit().screens();
    auto screen = screenAt(screens, goal);
    Rect s = screen ? flipRect(screen->frame, primaryScreenHeight(screens)) : Rect{};
    motion_.pos = cursorEntry(goal, s);
    motion_.vel = Point{};
    placed_ = true;
    fader_.set(panels_.cursor, 1);
    placeCursor();
  }
  lastFollow_ = now();
  orderCursor();
}

void OverlayController::orderCursor() {
  Toolkit& tk = toolkit();
  if (auto info = windowInfo(target_)) {
    // Directly above its target window: windows in front of the target also cover the cursor.
    tk.panelSetLevel(panels_.cursor, info->level);
    tk.panelOrderAbove(panels_.cursor, target_);
  } else {
    tk.panelSetLevel(panels_.cursor, 0);
    tk.panelOrderFront(panels_.cursor);
  }
}

void OverlayController::tick() {
  double t = now();
  double dt = t - lastTick_;
  lastTick_ = t;
  if (!cursorOn_ || !placed_) return;
  dt = tickStep(dt);
  // The window is queried at most every 0.2 s, not every frame, to follow its movement and keep
  // the cursor ordered above it.
  if (t - lastFollow_ > 0.2) {
    lastFollow_ = t;
    if (auto info = windowInfo(target_)) followWindow(motion_, targetOrigin_, info->origin);
    orderCursor();
  }
  springStep(motion_, dt);
  // Settling marks the current move arrived, which ends moveTo's wait.
  if (settle(motion_)) markArrived(currentMove_);
  double p = pulseProgress(t, pulseStart_);
  // Redraws while the pulse progress is above 0 and once more when it changes to 0 or below, so an
  // idle cursor is not redrawn each tick.
  if (p > 0 || p != viewPulse_) {
    viewPulse_ = p;
    redrawCursor();
  }
  placeCursor();
}

void OverlayController::placeCursor() {
  Point origin = cursorPanelOrigin(motion_.pos, primaryScreenHeight(toolkit().screens()));
  toolkit().panelSetFrame(panels_.cursor, Rect{origin.x, origin.y, kCursorPanelSize, kCursorPanelSize});
}

void OverlayController::redrawCursor() { toolkit().panelSetImage(panels_.cursor, drawCursor(viewPulse_, kPanelScale)); }

bool OverlayController::redrawBar() {
  Bitmap image = drawBar(barLook_, kPanelScale);
  // On an empty image the panel keeps its old image; showBar then orders the bar out.
  if (image.rgba.empty()) return false;
  toolkit().panelSetImage(panels_.bar, image);
  return true;
}

void OverlayController::barMouse(const PanelMouse& event) {
  Rect button = barToImage(barLook_.layout.button);
  bool inside = button.contains(event.local);
  if (event.down) {
    // The button takes the first click even though the helper is never the active application.
    if (!inside) return;
    barLook_.pressed = true;
    redrawBar();
    return;
  }
  // Stop fires only when the press began on the button and the release is inside it too; releasing
  // outside just unpresses.
  if (!barLook_.pressed) return;
  barLook_.pressed = false;
  redrawBar();
  if (inside) stopAction();
}

void OverlayController::setBarOnScreen(bool on) {
  std::optional<Rect> frame;
  if (on && panels_.bar) frame = flipRect(barPanelFrame_, primaryScreenHeight(toolkit().screens()));
  std::lock_guard<std::mutex> lock(barLock_);
  barOnScreen_ = frame;
}

}  // namespace orvel
