// The overlay controller against a small desktop: the test thread plays the main thread (it runs
// the loop), and moves come from a thread of their own, as from the work queue.
#include "overlay/controller.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "overlay/bar_layout.h"
#include "platform/toolkit.h"
#include "platform/window_server.h"
#include "platform/workspace.h"
#include "service/job_control.h"
#include "support/json.h"
#include "support/sim_fixture.h"

namespace orvel::test {
namespace {

// The main display has a menu bar (its visible area starts 37 points down); a second display lies
// to the right. TextEdit's window is on the main display, Preview's on the second.
constexpr const char* kScene = R"({
  "displays": [
    {"id": 1, "bounds": [0, 0, 1512, 982], "main": true, "visible": [0, 37, 1512, 870]},
    {"id": 2, "bounds": [1512, 0, 1920, 1080]}],
  "apps": [{"pid": 410, "name": "TextEdit", "bundleId": "com.apple.TextEdit"},
           {"pid": 700, "name": "Preview", "bundleId": "com.apple.Preview"}],
  "windows": [
    {"number": 9, "owner": 410, "bounds": [1000, 600, 300, 200], "title": "Inspector"},
    {"number": 2001, "owner": 410, "bounds": [120, 90, 800, 600], "title": "Notes"},
    {"number": 3001, "owner": 700, "bounds": [1600, 100, 600, 400], "title": "Receipt.pdf"}]
})";

class OverlayControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim_ = &useScene(kScene);
    toolkit().appCreateShared();  // panel clicks arrive on this thread's loop
    loop_ = RunLoop::current();
    overlay_ = std::make_unique<OverlayController>(loop_, [this] { ++stops_; });
  }
  void TearDown() override {
    pump(0.05);  // what was posted runs before the controller goes
    overlay_.reset();
  }

  void pump(double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) loop_->runFor(0.01);
  }
  template <typename Predicate>
  bool pumpUntil(Predicate done, double seconds = 3) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() >= until) return false;
      loop_->runFor(0.01);
    }
    return true;
  }

  // A move from another thread, as the work queue makes it while a command runs, with this
  // thread running the loop.
  void moveTo(std::uint32_t window, double x, double y) {
    std::atomic<bool> done{false};
    std::thread mover([&] {
      jobMove(window, x, y);
      done = true;
    });
    EXPECT_TRUE(pumpUntil([&] { return done.load(); }, 5)) << "the move to " << x << "," << y << " never returned";
    mover.join();
  }
  // Seconds a move takes with nobody running the main loop: a move that needs no cursor must not
  // wait for the main thread at all (a wait would last the whole 0.45 s).
  double unservedMoveSeconds(std::uint32_t window, double x, double y) {
    auto start = std::chrono::steady_clock::now();
    jobMove(window, x, y);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  // The work queue's side of a move, inside a running command (a move ends when its job is over).
  void jobMove(std::uint32_t window, double x, double y) {
    beginJob(7, 60);
    overlay_->moveTo(window, x, y);
    endJob(7);
  }

  // A move, then the ticks until the cursor rests on the point (a long glide may outlast the wait).
  void moveAndSettle(std::uint32_t window, double x, double y) {
    moveTo(window, x, y);
    EXPECT_TRUE(pumpUntil([&] { return overlay_->motion().pos == Point{x, y} && overlay_->motion().vel == Point{}; }))
        << "the cursor never came to rest on " << x << "," << y;
  }

  // A panel's window as the window list reports it.
  std::optional<WindowRecord> panelWindow(PanelId panel) {
    std::uint32_t number = toolkit().panelWindowNumber(panel);
    if (!number) return std::nullopt;
    auto list = windowServer().cgWindowListCopyWindowInfo(kWindowListIncludingWindow, number);
    if (!list || list->empty()) return std::nullopt;
    return list->front();
  }
  bool shown(PanelId panel) { return panel && toolkit().panelVisible(panel); }
  // The on-screen window list's numbers, front to back.
  std::vector<std::uint32_t> onScreenOrder() {
    std::vector<std::uint32_t> order;
    auto list = windowServer().cgWindowListCopyWindowInfo(kWindowListOnScreenOnly, 0);
    for (const auto& w : list.value_or(std::vector<WindowRecord>{})) order.push_back(*w.number);
    return order;
  }
  void begin(const char* overlay, pid_t pid = 410, std::uint32_t window = 2001) {
    rapidjson::Document doc = parseJson(overlay);
    std::optional<OverlayTexts> texts;
    if (doc.IsObject()) texts = readOverlayTexts(doc);
    overlay_->begin(texts, workspace().runningApplication(pid), window);
    ASSERT_TRUE(pumpUntil([&] { return shown(overlay_->panels().bar); })) << "no bar for " << overlay;
  }
  void hold(const char* args) { overlay_->hold(readHoldArgs(parseJson(args))); }

  sim::SimPlatform* sim_ = nullptr;
  std::shared_ptr<RunLoop> loop_;
  std::unique_ptr<OverlayController> overlay_;
  int stops_ = 0;
};

TEST_F(OverlayControllerTest, HoldShowsBarAndGlowAsTheHelpersOwnWindowsAndReleaseFadesThemOut) {
  hold(R"({"overlay": {}})");
  ASSERT_TRUE(pumpUntil([&] { return shown(overlay_->panels().bar); }));
  EXPECT_EQ(overlay_->barText(), "Orvel is using this Mac");

  auto bar = panelWindow(overlay_->panels().bar);
  ASSERT_TRUE(bar && bar->bounds);
  EXPECT_EQ(bar->ownerPid, getpid());
  EXPECT_EQ(bar->layer, 25);
  Rect b = *bar->bounds;
  EXPECT_EQ(b.y, 47) << "10 points below the visible area's top at 37";
  EXPECT_EQ(b.height, 26);
  EXPECT_LE(std::abs(b.x + b.width / 2 - 756), 0.5) << "centred across the display";
  EXPECT_TRUE(overlay_->barAt(b.x + 1, b.y + 1));
  EXPECT_TRUE(overlay_->barAt(b.x + b.width - 1, b.y + 25));
  EXPECT_FALSE(overlay_->barAt(b.x - 1, b.y + 10));
  EXPECT_FALSE(overlay_->barAt(b.x + 10, b.y + 26));

  auto glow = panelWindow(overlay_->panels().glow);
  ASSERT_TRUE(glow && glow->bounds);
  EXPECT_EQ(glow->layer, 1000);
  EXPECT_EQ(*glow->bounds, (Rect{0, 0, 1512, 982}));
  EXPECT_TRUE(glow->onScreen);
  EXPECT_FALSE(shown(overlay_->panels().cursor)) << "no cursor before a move";

  overlay_->release();
  EXPECT_TRUE(pumpUntil([&] {
    return !shown(overlay_->panels().bar) && !shown(overlay_->panels().glow) && !overlay_->tickerRunning();
  }));
  EXPECT_FALSE(overlay_->barAt(b.x + 1, b.y + 1));
  EXPECT_EQ(stops_, 0);
}

TEST_F(OverlayControllerTest, HoldNamesTheAppOrFallsBackToTheUsingText) {
  struct Case {
    const char* args;
    const char* text;  // nullptr: nothing is shown
  };
  const Case cases[] = {
      {R"({"overlay": {}})", "Orvel is using this Mac"},
      {R"({"overlay": {"using": "Busy here"}})", "Busy here"},
      {R"({"app": "TextEdit", "overlay": {}})", "Orvel is using TextEdit"},
      {R"({"app": "textedit", "overlay": {"working": "{app} · {app}"}})", "TextEdit · TextEdit"},
      {R"({"app": "TextEdit", "overlay": {"working": 7}})", "Orvel is using TextEdit"},
      {R"({"app": "Nothing Here", "overlay": {"using": "On this Mac"}})", "On this Mac"},
      {R"({"app": 5, "overlay": {}})", "Orvel is using this Mac"},
      {R"({"app": "TextEdit"})", nullptr},
      {R"({"overlay": "yes"})", nullptr},
  };
  for (const Case& c : cases) {
    pump(0.02);
    overlay_ = std::make_unique<OverlayController>(loop_, [this] { ++stops_; });
    hold(c.args);
    bool appeared = pumpUntil([&] { return shown(overlay_->panels().bar); }, c.text ? 3 : 0.2);
    EXPECT_EQ(appeared, c.text != nullptr) << c.args;
    if (c.text) {
      EXPECT_EQ(overlay_->barText(), c.text) << c.args;
    }
    overlay_->release();
    pump(0.25);
  }
}

TEST_F(OverlayControllerTest, HoldPutsTheBarOnTheAppsDisplayAndFlashesTheGlowOncePerDisplay) {
  hold(R"({"app": "TextEdit", "overlay": {}})");
  ASSERT_TRUE(pumpUntil([&] { return shown(overlay_->panels().glow); }));
  // The glow fades 2 s after it flashed, while the bar stays.
  ASSERT_TRUE(pumpUntil([&] { return !shown(overlay_->panels().glow); }, 4));
  EXPECT_TRUE(shown(overlay_->panels().bar));

  // Another hold naming nothing keeps the text and the display; the glow does not flash again.
  hold(R"({"overlay": {}})");
  pump(0.1);
  EXPECT_EQ(overlay_->barText(), "Orvel is using TextEdit");
  EXPECT_FALSE(shown(overlay_->panels().glow));

  // Moving to another display flashes it there.
  hold(R"({"app": "Preview", "overlay": {}})");
  ASSERT_TRUE(pumpUntil([&] { return shown(overlay_->panels().glow); }));
  EXPECT_EQ(*panelWindow(overlay_->panels().glow)->bounds, (Rect{1512, 0, 1920, 1080}));
  Rect bar = *panelWindow(overlay_->panels().bar)->bounds;
  EXPECT_LE(std::abs(bar.x + bar.width / 2 - (1512 + 960)), 0.5);
  EXPECT_EQ(bar.y, 10) << "the second display has no menu bar";
}

TEST_F(OverlayControllerTest, ReleaseWithoutHoldChangesNothing) {
  overlay_->release();
  pump(0.1);
  EXPECT_EQ(overlay_->panels().bar, 0u) << "nothing was even made";
  begin("{}");
  overlay_->release();
  pump(0.3);
  EXPECT_TRUE(shown(overlay_->panels().bar));
  EXPECT_TRUE(overlay_->tickerRunning());
}

TEST_F(OverlayControllerTest, TheUsersClickOnStopStopsAndOtherClicksDoNot) {
  struct Case {
    const char* name;
    bool pressOnButton, releaseOnButton, stops;
  };
  const Case cases[] = {
      {"press and release on Stop", true, true, true},
      {"press on the label, release on Stop", false, true, false},
      {"press on Stop, release away from it", true, false, false},
  };
  for (const Case& c : cases) {
    pump(0.02);
    overlay_ = std::make_unique<OverlayController>(loop_, [this] { ++stops_; });
    stops_ = 0;
    hold(R"({"overlay": {}})");
    ASSERT_TRUE(pumpUntil([&] { return shown(overlay_->panels().bar); }));
    auto bar = panelWindow(overlay_->panels().bar);
    Rect b = *bar->bounds;
    double buttonWidth = stopButtonWidth("Stop");
    Point onButton{b.x + b.width - 3 - buttonWidth / 2, b.y + 13};
    Point onLabel{b.x + 20, b.y + 13};
    Point away{b.x + b.width + 200, b.y + 300};
    std::uint32_t hit = sim_->userMouse(c.pressOnButton ? onButton : onLabel, sim::SimPlatform::UserMouse::Press);
    EXPECT_EQ(hit, *bar->number) << c.name << ": the bar takes the click";
    pump(0.05);
    EXPECT_EQ(stops_, 0) << c.name << ": nothing happens on the press alone";
    sim_->userMouse(c.releaseOnButton ? onButton : away, sim::SimPlatform::UserMouse::Release);
    pump(0.05);
    EXPECT_EQ(stops_, c.stops ? 1 : 0) << c.name;
    EXPECT_EQ(shown(overlay_->panels().bar), !c.stops) << c.name;
    EXPECT_EQ(overlay_->barAt(onButton.x, onButton.y), !c.stops) << c.name;
    if (c.stops) {
      overlay_->release();  // the Stop also ended the hold: nothing left to release
      pump(0.05);
      EXPECT_FALSE(shown(overlay_->panels().bar)) << c.name;
    }
    overlay_->release();
    pump(0.25);
  }
}

TEST_F(OverlayControllerTest, AStopLabelOfTwentyThousandCharactersGivesADrawnBarThatTakesOnlyItsOwnClicks) {
  hold((R"({"overlay": {"stop": ")" + std::string(20000, 'S') + R"("}})").c_str());
  ASSERT_TRUE(pumpUntil([&] { return shown(overlay_->panels().bar); }));
  auto bar = panelWindow(overlay_->panels().bar);
  ASSERT_TRUE(bar && bar->bounds);
  Rect b = *bar->bounds;
  EXPECT_LE(b.width, 12 + 420 + 10 + 450 + 3) << "the label is cut at 420 points";
  // The panel shows an image of its whole frame, so what takes clicks is what the user sees.
  bool drawnWhole = sim_->withDesktop([&](sim::Desktop& d) {
    const sim::SimWindow* w = d.window(*bar->number);
    return w->image && w->image->width == static_cast<std::size_t>(b.width * OverlayController::kPanelScale) &&
           w->image->height == static_cast<std::size_t>(b.height * OverlayController::kPanelScale);
  });
  EXPECT_TRUE(drawnWhole) << "a bar " << b.width << " points wide";
  // Just past its right end the click reaches what lies below; on the button it stops.
  Point past{b.x + b.width + 2, b.y + 13};
  EXPECT_NE(sim_->userMouse(past, sim::SimPlatform::UserMouse::Press), *bar->number);
  sim_->userMouse(past, sim::SimPlatform::UserMouse::Release);
  Point onButton{b.x + b.width - 3 - 5, b.y + 13};
  EXPECT_EQ(sim_->userMouse(onButton, sim::SimPlatform::UserMouse::Press), *bar->number);
  pump(0.05);
  sim_->userMouse(onButton, sim::SimPlatform::UserMouse::Release);
  EXPECT_TRUE(pumpUntil([&] { return stops_ == 1; }, 1)) << "the Stop button did not stop";
}

TEST_F(OverlayControllerTest, PressingStopBrightensItsPillUntilTheRelease) {
  hold(R"({"overlay": {}})");
  ASSERT_TRUE(pumpUntil([&] { return shown(overlay_->panels().bar); }));
  auto bar = panelWindow(overlay_->panels().bar);
  Rect b = *bar->bounds;
  double buttonLeft = b.width - 3 - stopButtonWidth("Stop");
  // A pixel of the bar's image inside the pill's left end, on its middle line.
  auto pillRed = [&] {
    return sim_->withDesktop([&](sim::Desktop& d) {
      const sim::SimWindow* w = d.window(*bar->number);
      const Bitmap& image = *w->image;
      std::size_t x = static_cast<std::size_t>((buttonLeft + 3) * OverlayController::kPanelScale);
      std::size_t y = static_cast<std::size_t>(13 * OverlayController::kPanelScale);
      return static_cast<int>(image.rgba[(y * image.width + x) * 4]);
    });
  };
  int atRest = pillRed();
  sim_->userMouse(Point{b.x + buttonLeft + 10, b.y + 13}, sim::SimPlatform::UserMouse::Press);
  pump(0.05);
  int pressed = pillRed();
  EXPECT_GT(pressed, atRest + 10) << atRest << " → " << pressed;
  sim_->userMouse(Point{b.x - 100, b.y + 200}, sim::SimPlatform::UserMouse::Release);  // let go elsewhere
  pump(0.05);
  EXPECT_EQ(pillRed(), atRest);
  EXPECT_EQ(stops_, 0);
}

TEST_F(OverlayControllerTest, MoveWaitsForItsOwnArrivalNotTheLastOnes) {
  begin("{}");
  moveAndSettle(2001, 500, 400);
  ASSERT_EQ(overlay_->motion().pos, (Point{500, 400})) << "the first move arrived";
  // The cursor rests at the first goal, and a tick runs before the new goal reaches the main
  // thread: that tick must not end the new move's wait.
  std::atomic<bool> done{false};
  std::thread mover([&] {
    jobMove(2001, 502, 400);
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(40));  // the next tick falls due meanwhile
  EXPECT_TRUE(pumpUntil([&] { return done.load(); }, 5));
  mover.join();
  EXPECT_EQ(overlay_->motion().pos, (Point{502, 400})) << "the wait ended before the cursor got there";
}

TEST_F(OverlayControllerTest, FirstMoveEntersFromUpLeftAndTheCursorSitsJustAboveItsWindow) {
  begin("{}");
  moveAndSettle(2001, 130, 100);
  auto cursor = panelWindow(overlay_->panels().cursor);
  ASSERT_TRUE(cursor && cursor->onScreen);
  EXPECT_EQ(overlay_->motion().pos, (Point{130, 100}));
  EXPECT_EQ(*cursor->bounds, (Rect{106, 76, 72, 72})) << "the tip, 24 points in, on the point";
  EXPECT_EQ(cursor->layer, 0) << "the target window's level";
  // Directly in front of the target window: the window in front of it still covers the cursor.
  auto order = onScreenOrder();
  auto at = [&](std::uint32_t n) { return std::find(order.begin(), order.end(), n) - order.begin(); };
  EXPECT_EQ(at(*cursor->number) + 1, at(2001));
  EXPECT_LT(at(9), at(*cursor->number));
}

TEST_F(OverlayControllerTest, CursorTravelsWithItsWindow) {
  begin("{}");
  moveAndSettle(2001, 300, 200);
  ASSERT_EQ(overlay_->motion().pos, (Point{300, 200}));
  sim_->withDesktop([](sim::Desktop& d) { d.window(2001)->bounds = Rect{220, 140, 800, 600}; });
  EXPECT_TRUE(pumpUntil([&] { return overlay_->motion().pos == Point{400, 250}; }, 2))
      << overlay_->motion().pos.x << "," << overlay_->motion().pos.y;
  EXPECT_EQ(overlay_->motion().goal, (Point{400, 250}));
  pump(0.05);
  EXPECT_EQ(*panelWindow(overlay_->panels().cursor)->bounds, (Rect{376, 226, 72, 72}));
}

TEST_F(OverlayControllerTest, CursorShowsUnlessTheRequestSaysFalse) {
  struct Case {
    const char* overlay;
    bool cursor;
  };
  const Case cases[] = {
      {R"({})", true},          {R"({"cursor": true})", true}, {R"({"cursor": 1})", true},
      {R"({"cursor": "no"})", true}, {R"({"cursor": null})", true}, {R"({"cursor": false})", false},
      {R"({"cursor": 0})", false},
  };
  for (const Case& c : cases) {
    pump(0.02);
    overlay_ = std::make_unique<OverlayController>(loop_, [this] { ++stops_; });
    begin(c.overlay);
    moveTo(2001, 400, 300);
    EXPECT_EQ(shown(overlay_->panels().cursor), c.cursor) << c.overlay;
    EXPECT_EQ(overlay_->cursorShown(), c.cursor) << c.overlay;
    overlay_->end(true);
    pump(0.05);
  }
}

TEST_F(OverlayControllerTest, AfterAReleaseInsideAHoldLaterMovesShowNoFrozenCursor) {
  hold(R"({"overlay": {}})");
  begin("{}");
  moveAndSettle(2001, 400, 300);
  ASSERT_TRUE(shown(overlay_->panels().cursor));
  overlay_->release();
  ASSERT_TRUE(pumpUntil([&] { return !shown(overlay_->panels().cursor) && !shown(overlay_->panels().bar); }));
  // The act goes on: its next move neither shows the cursor (nothing would animate it) nor moves it.
  moveTo(2001, 600, 500);
  pump(0.3);
  EXPECT_FALSE(shown(overlay_->panels().cursor));
  EXPECT_EQ(overlay_->motion().pos, (Point{400, 300}));
}

TEST_F(OverlayControllerTest, AfterStopLaterMovesAndClicksOfTheActDoNothing) {
  begin("{}");
  moveAndSettle(2001, 400, 300);
  loop_->post([this] { overlay_->stopAction(); });
  pump(0.05);
  EXPECT_EQ(stops_, 1);
  EXPECT_FALSE(shown(overlay_->panels().bar));
  EXPECT_FALSE(shown(overlay_->panels().cursor));
  moveTo(2001, 600, 500);
  overlay_->click();
  pump(0.2);
  EXPECT_FALSE(shown(overlay_->panels().cursor));
  EXPECT_EQ(overlay_->motion().pos, (Point{400, 300}));
}

TEST_F(OverlayControllerTest, NormalEndLetsCursorAndGlowLingerWhileTheBarGoesAtOnce) {
  begin("{}");
  moveTo(2001, 400, 300);
  Rect bar = *panelWindow(overlay_->panels().bar)->bounds;
  overlay_->end(false);
  pump(0.05);
  EXPECT_FALSE(shown(overlay_->panels().bar));
  EXPECT_FALSE(overlay_->barAt(bar.x + 1, bar.y + 1)) << "no bar to hit during the linger";
  EXPECT_TRUE(shown(overlay_->panels().cursor));
  pump(1);
  EXPECT_TRUE(shown(overlay_->panels().cursor)) << "still lingering after a second";
  EXPECT_TRUE(pumpUntil([&] { return !shown(overlay_->panels().cursor) && !shown(overlay_->panels().glow); }, 4));
}

TEST_F(OverlayControllerTest, ASecondActWithinTheLingerContinuesFromWhereTheCursorWas) {
  begin("{}");
  moveAndSettle(2001, 400, 300);
  overlay_->end(false);
  pump(0.5);
  begin("{}");
  pump(2);  // past the first act's 2 s linger: the new begin cancelled its hide
  EXPECT_TRUE(shown(overlay_->panels().cursor));
  EXPECT_TRUE(shown(overlay_->panels().bar));
  EXPECT_EQ(overlay_->motion().pos, (Point{400, 300}));
  overlay_->end(true);
  pump(0.05);
  EXPECT_FALSE(shown(overlay_->panels().cursor)) << "an interrupted act hides everything at once";
  EXPECT_FALSE(shown(overlay_->panels().glow));
}

TEST_F(OverlayControllerTest, ActWithoutAnOverlayObjectShowsNothingAndMovesReturnAtOnce) {
  overlay_->begin(std::nullopt, workspace().runningApplication(410), 2001);
  double seconds = unservedMoveSeconds(2001, 400, 300);
  EXPECT_LT(seconds, OverlayController::kMoveWait / 3) << "the move waited " << seconds << " s";
  overlay_->click();
  pump(0.1);
  EXPECT_EQ(overlay_->panels().bar, 0u);
  EXPECT_EQ(overlay_->panels().cursor, 0u);
}

TEST_F(OverlayControllerTest, AMoveToTheOriginIsIgnored) {
  begin("{}");
  double seconds = unservedMoveSeconds(2001, 0, 0);
  EXPECT_LT(seconds, OverlayController::kMoveWait / 3) << "the move waited " << seconds << " s";
  pump(0.05);
  EXPECT_FALSE(shown(overlay_->panels().cursor));
}

}  // namespace
}  // namespace orvel::test
