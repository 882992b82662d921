// The simulated toolkit's panels are windows of the helper's own process: listed at their levels,
// ordered as asked, shown in the user's view with their images, never captured, left out of a
// dump; and the simulated user's clicks reach the front panel that takes the mouse.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/screen_capture.h"
#include "platform/sim/scene_writer.h"
#include "platform/sim/sim_render.h"
#include "platform/sky_light.h"
#include "platform/toolkit.h"
#include "platform/window_server.h"
#include "support/json.h"
#include "support/sim_fixture.h"

namespace orvel::test {
namespace {

// Window 20 is a status item above the normal windows (layer 25).
constexpr const char* kScene = R"({
  "displays": [{"id": 1, "bounds": [0, 0, 400, 300], "pixelWidth": 400, "main": true}],
  "apps": [{"pid": 10, "name": "Editor"}],
  "windows": [
    {"number": 20, "owner": 10, "layer": 25, "bounds": [300, 0, 50, 20]},
    {"number": 11, "owner": 10, "bounds": [0, 0, 200, 150]},
    {"number": 12, "owner": 10, "bounds": [100, 100, 200, 150]}]
})";

// Collects the number of each window that kWindowListOnScreenOnly lists, in the order the server
// gives them. The tests read that order as front to back. A listing that fails becomes an empty
// vector, so the comparisons that follow fail instead of crashing.
std::vector<std::uint32_t> onScreenOrder() {
  std::vector<std::uint32_t> order;
  auto list = windowServer().cgWindowListCopyWindowInfo(kWindowListOnScreenOnly, 0);
  for (const auto& w : list.value_or(std::vector<WindowRecord>{})) order.push_back(*w.number);
  return order;
}

// Builds a w×h bitmap in a single opaque colour, four bytes per pixel in RGBA order and row by
// row. For example, 40×30 gives 1200 pixels, which is 4800 bytes.
Bitmap solid(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::size_t w, std::size_t h) {
  Bitmap out{w, h, {}};
  for (std::size_t i = 0; i < w * h; ++i) out.rgba.insert(out.rgba.end(), {r, g, b, 255});
  return out;
}

TEST(SimPanels, PanelsAreTheHelpersWindowsAtTheirLevelsInTheOrderAsked) {
  useScene(kScene);
  Toolkit& tk = toolkit();
  PanelId bar = tk.panelCreate(PanelStyle{25, false, Rect{10, 200, 50, 20}});  // bottom-left points
  PanelId cursor = tk.panelCreate(PanelStyle{0, true, Rect{0, 0, 72, 72}});
  std::uint32_t barNumber = tk.panelWindowNumber(bar), cursorNumber = tk.panelWindowNumber(cursor);
  EXPECT_NE(barNumber, cursorNumber);
  // A panel's number must not collide with any window the scene declared.
  for (std::uint32_t n : {20u, 11u, 12u}) EXPECT_NE(barNumber, n) << "a number no scene window has";
  // Creating a panel does not put it on screen, so the listing still holds only the scene's
  // windows.
  EXPECT_EQ(onScreenOrder(), (std::vector<std::uint32_t>{20, 11, 12})) << "made off screen";

  // Bar is at level 25, so ordering it front puts it ahead of window 20 on the same layer.
  // Ordering cursor above window 12 places it between 11 and 12 rather than at the front.
  tk.panelOrderFront(bar);
  tk.panelOrderAbove(cursor, 12);
  EXPECT_EQ(onScreenOrder(), (std::vector<std::uint32_t>{barNumber, 20, 11, cursorNumber, 12}));
  // Asking with kWindowListIncludingWindow and the bar's number returns just that one window's
  // record.
  auto record = windowServer().cgWindowListCopyWindowInfo(kWindowListIncludingWindow, barNumber);
  ASSERT_TRUE(record && record->size() == 1);
  // The owner is this test process, because the panels are the helper's own windows.
  EXPECT_EQ(record->front().ownerPid, getpid());
  EXPECT_EQ(record->front().layer, 25);
  EXPECT_EQ(record->front().bounds, (Rect{10, 80, 50, 20})) << "listed in top-left points";
  EXPECT_TRUE(tk.panelVisible(bar));

  // A panel of level 0 brought to the front goes in front of the normal windows only.
  tk.panelOrderFront(cursor);
  // Cursor is at level 0, so ordering it front passes windows 11 and 12 but stays behind both
  // layer-25 windows.
  EXPECT_EQ(onScreenOrder(), (std::vector<std::uint32_t>{barNumber, 20, cursorNumber, 11, 12}));
  // Ordering out removes the bar from the on-screen listing and clears its visibility, while the
  // other windows keep their order.
  tk.panelOrderOut(bar);
  EXPECT_FALSE(tk.panelVisible(bar));
  EXPECT_EQ(onScreenOrder(), (std::vector<std::uint32_t>{20, cursorNumber, 11, 12}));
}

// Turns a call that answers through a callback into a blocking call. The completion stores the
// value under the mutex and wakes the waiter. The outer optional is empty when no answer comes
// within 10 seconds. The inner optional is what the callback passed, so an empty inner value means
// the call reported failure.
template <typename T>
std::optional<std::optional<T>> waitFor(const std::function<void(std::function<void(std::optional<T>)>)>& start) {
  std::mutex m;
  std::condition_variable cv;
  std::optional<std::optional<T>> result;
  start([&](std::optional<T> value) {
    std::lock_guard<std::mutex> lock(m);
    result = std::move(value);
    cv.notify_all();
  });
  std::unique_lock<std::mutex> lock(m);
  // The predicate covers spurious wakeups. It also covers a completion that already ran inside
  // start, before this wait began.
  cv.wait_for(lock, std::chrono::seconds(10), [&] { return result.has_value(); });
  return result;
}

TEST(SimPanels, PanelsShowOnlyInTheUsersViewNeverInCaptures) {
  auto& sim = useScene(kScene);
  Toolkit& tk = toolkit();
  // A red panel over the whole display, above everything.
  PanelId glow = tk.panelCreate(PanelStyle{1000, true, Rect{0, 0, 400, 300}});
  tk.panelSetImage(glow, solid(255, 0, 0, 40, 30));
  tk.panelOrderFront(glow);
  std::uint32_t number = tk.panelWindowNumber(glow);

  auto content = waitFor<ShareableContent>([](auto done) { screenCapture().scGetShareableContent(false, false, done); });
  ASSERT_TRUE(content && *content);
  // A panel must be missing from all three capture routes: the shareable-content list, a window
  // filter for its number, and the hardware capture list.
  for (const auto& w : (*content)->windows) EXPECT_NE(w.windowID, number) << "the service lists no panel";
  EXPECT_FALSE(screenCapture().scWindowFilter(number));
  EXPECT_TRUE(skyLight().slsHWCaptureWindowList(1, {number}, 0).empty());

  auto filter = screenCapture().scDisplayFilter(1, {});
  ASSERT_TRUE(filter);
  auto display = waitFor<Bitmap>([&](auto done) { screenCapture().scCaptureImage(*filter, CaptureConfig{400, 300}, done); });
  ASSERT_TRUE(display && *display);
  // Reads one pixel at byte offset (y·width + x)·4. For (350, 250) in a 400-wide bitmap that is
  // (100000 + 350)·4 = 401400.
  auto pixel = [](const Bitmap& b, std::size_t x, std::size_t y) {
    const std::uint8_t* p = &b.rgba[(y * b.width + x) * 4];
    return sim::Rgb{p[0], p[1], p[2]};
  };
  // Point (350, 250) lies outside windows 11, 12 and 20. Only the desktop colour can appear there
  // unless the panel were captured.
  EXPECT_EQ(pixel(**display, 350, 250), sim::kDesktopColour) << "a display capture leaves the panel out";

  // Renders the same 400×300 area at 400×300 pixels as the user sees it, which, unlike the
  // capture, includes panels.
  auto view = sim.withDesktop([](sim::Desktop& d) { return sim::renderArea(d, Rect{0, 0, 400, 300}, {}, 400, 300, true); });
  ASSERT_TRUE(view);
  EXPECT_EQ(pixel(*view, 350, 250), (sim::Rgb{255, 0, 0})) << "the user sees it, stretched over its frame";
  tk.panelSetAlpha(glow, 0.5);
  view = sim.withDesktop([](sim::Desktop& d) { return sim::renderArea(d, Rect{0, 0, 400, 300}, {}, 400, 300, true); });
  sim::Rgb half = pixel(*view, 350, 250);
  // At alpha 0.5 the red channel lies halfway between 255 and the desktop's red. The tolerance of
  // 2 absorbs rounding.
  EXPECT_NEAR(half.r, (255 + sim::kDesktopColour.r) / 2, 2) << "at its opacity";

  rapidjson::Document dump(rapidjson::kObjectType);
  sim.withDesktop([&](sim::Desktop& d) { sim::sceneToJson(d, 0, dump, dump.GetAllocator()); });
  // Searches the serialized dump for the panel's number followed by a comma, the way a window
  // entry would write it. On failure it prints the dumped windows.
  EXPECT_EQ(toJson(dump).find(std::to_string(number) + ","), std::string::npos) << toJson(dump["windows"]);
  EXPECT_EQ(dump["windows"].Size(), 3u) << "the dump holds the scene's windows only";
}

TEST(SimPanels, TheUsersClickReachesTheFrontPanelThatTakesTheMouse) {
  auto& sim = useScene(kScene);
  Toolkit& tk = toolkit();
  tk.appCreateShared();  // this thread's loop gets the panels' clicks
  // Kept so the clicks delivered to this thread's loop can be pumped below.
  auto loop = RunLoop::current();
  PanelId bar = tk.panelCreate(PanelStyle{25, false, Rect{100, 200, 100, 30}});  // top-left (100, 70)
  PanelId glow = tk.panelCreate(PanelStyle{1000, true, Rect{0, 0, 400, 300}});
  std::vector<PanelMouse> got;
  tk.panelSetMouseHandler(bar, [&](const PanelMouse& e) { got.push_back(e); });
  // Glow is frontmost and covers the whole display, yet the press at (110, 75) must pass through
  // it to bar. This handler failing the test shows glow gets nothing.
  tk.panelSetMouseHandler(glow, [&](const PanelMouse&) { ADD_FAILURE() << "a panel that ignores the mouse got a click"; });
  tk.panelOrderFront(bar);
  tk.panelOrderFront(glow);

  // userMouse returns the number of the window the event went to. (110, 75) lies inside bar's
  // top-left frame of x 100–200 and y 70–100.
  EXPECT_EQ(sim.userMouse(Point{110, 75}, sim::SimPlatform::UserMouse::Press), tk.panelWindowNumber(bar));
  // The release goes to the panel that got the press, wherever the pointer is by then.
  EXPECT_EQ(sim.userMouse(Point{250, 200}, sim::SimPlatform::UserMouse::Release), 12u);
  // Pumps the loop in 50 ms slices until two events have arrived or a slice handles no source.
  while (loop->runFor(0.05) == RunLoop::RunResult::HandledSource && got.size() < 2) {
  }
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(got[0].down);
  // (110 − 100, 75 − 70) = (10, 5).
  EXPECT_EQ(got[0].local, (Point{10, 5})) << "in points from the panel's top-left corner";
  EXPECT_FALSE(got[1].down);
  // (250 − 100, 200 − 70) = (150, 130). This lies outside the panel, but the release keeps
  // panel-relative coordinates.
  EXPECT_EQ(got[1].local, (Point{150, 130}));
  EXPECT_EQ(sim.cgPointerLocation(), (Point{250, 200}));
  // Clicks by the simulated user count as recent input, just as real input would.
  EXPECT_LT(sim.cgSecondsSinceLastInputEvent(), 5) << "the user's own input";

  got.clear();
  // A press at (20, 20) lands in window 11, outside bar, so no panel takes it.
  EXPECT_EQ(sim.userMouse(Point{20, 20}, sim::SimPlatform::UserMouse::Press), 11u);
  // Nothing lies under (390, 290), so the routed number is 0. Bar never got the press, so it gets
  // no release either.
  EXPECT_EQ(sim.userMouse(Point{390, 290}, sim::SimPlatform::UserMouse::Release), 0u);
  loop->runFor(0.05);
  EXPECT_TRUE(got.empty());
}

}  // namespace
}  // namespace orvel::test
