// Capturing a window or a display at a bounded size: through the capture service when it lists
// what is asked for, through the window server's own capture for a window it does not, and never
// showing this process's own windows in a display.
#include "observe/capture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/sim/sim_render.h"
#include "support/sim_fixture.h"

namespace orvel::test {
namespace {

using sim::Rgb;
using sim::titleBarColour;

Rgb pixel(const Bitmap& b, std::size_t x, std::size_t y) {
  const std::uint8_t* p = &b.rgba[(y * b.width + x) * 4];
  return Rgb{p[0], p[1], p[2]};
}

// Display 1 (main) has two pixels per point, display 2 three, display 3 no mode. Window 5 is
// 1000 x 700 points on display 1; window 6 is small and on display 2.
std::string scene(const std::string& os, const std::string& service, bool shareable) {
  return R"({"system": {"os": ")" + os + R"(", "captureService": ")" + service + R"("},
    "displays": [
      {"id": 1, "bounds": [0, 0, 1512, 982], "pixelWidth": 3024, "main": true},
      {"id": 2, "bounds": [1512, 0, 1000, 800], "pixelWidth": 3000},
      {"id": 3, "bounds": [2512, 0, 500, 500], "pixelWidth": null}],
    "apps": [{"pid": 10, "name": "Editor"}],
    "windows": [
      {"number": 6, "owner": 10, "bounds": [300, 40, 300, 200]},
      {"number": 5, "owner": 10, "bounds": [50, 50, 1000, 700], "shareable": )" +
         (shareable ? "true" : "false") + R"(},
      {"number": 7, "owner": 10, "bounds": [1600, 100, 100, 50]}]})";
}

// A short wait stands in for the program's 10 s where the service never answers; where it does
// answer, the full wait leaves room for slow (sanitizer) builds.
constexpr double kShortWait = 0.3;
double waitFor(const std::string& service) {
  return service == "neverAnswers" ? kShortWait : kCaptureWaitSeconds;
}

TEST(Capture, AWindowComesAtTheRequestedSizeByEitherRoute) {
  struct Case {
    const char* os;          // private capture exists only on 26 and 27
    const char* service;
    bool shareable;
    bool captured;
  };
  const Case cases[] = {
      {"14.5", "answers", true, true},         // the service's own route
      {"26.0", "answers", false, true},        // not listed: the window server's route
      {"26.0", "fails", true, true},           // the service fails: the window server's route
      {"26.0", "neverAnswers", true, true},    // the service stays silent: after the wait, the same
      {"14.5", "answers", false, false},       // not listed and no second route
      {"14.5", "neverAnswers", true, false},
  };
  for (const auto& c : cases) {
    useScene(scene(c.os, c.service, c.shareable));
    std::string label = std::string(c.os) + " " + c.service + (c.shareable ? "" : " unlisted");
    // 1000 x 700 points at 2 pixels per point: 2000 x 1400 in full, 0.728 by the edge, about 0.641
    // by the pixel count.
    auto image = captureWindow(5, 1456, 1150000, waitFor(c.service));
    ASSERT_EQ(image.has_value(), c.captured) << label;
    if (!image) continue;
    EXPECT_EQ(image->width, 1282u) << label;
    EXPECT_EQ(image->height, 897u) << label;
    EXPECT_EQ(image->rgba.size(), 1282u * 897u * 4) << label;
    // The window alone, though window 6 covers its title bar on screen.
    EXPECT_EQ(pixel(*image, 400, 10), titleBarColour(5)) << label;
  }
}

TEST(Capture, TheWindowServersImageIsKeptWhenItFitsAndShrunkWhenNot) {
  useScene(scene("26.0", "fails", true));
  // Window 7 is 100 x 50 points at 3 pixels per point.
  struct Case {
    int maxEdge, maxPixels;
    std::size_t width, height;
  };
  const Case cases[] = {
      {1456, 1150000, 300, 150},
      {150, 0, 150, 75},
      {1456, 300 * 150 / 4, 150, 75},
  };
  for (const auto& c : cases) {
    auto image = captureWindow(7, c.maxEdge, c.maxPixels);
    ASSERT_TRUE(image) << c.maxEdge;
    EXPECT_EQ(image->width, c.width) << c.maxEdge << " " << c.maxPixels;
    EXPECT_EQ(image->height, c.height) << c.maxEdge << " " << c.maxPixels;
  }
}

TEST(Capture, ADisplayLeavesOutThisProcesssOwnWindows) {
  // Window 8 belongs to this process and lies in front of window 5's title bar.
  std::string self = std::to_string(getpid());
  useScene(R"({"displays": [{"id": 1, "bounds": [0, 0, 400, 300], "pixelWidth": 400, "main": true},
                            {"id": 2, "bounds": [400, 0, 400, 300], "pixelWidth": 800}],
    "apps": [{"pid": 10, "name": "Editor"}],
    "windows": [
      {"number": 8, "owner": )" + self + R"(, "bounds": [0, 0, 200, 100]},
      {"number": 9, "owner": 10, "bounds": [250, 200, 100, 50]},
      {"number": 5, "owner": 10, "bounds": [10, 10, 300, 200]}]})");
  auto image = captureDisplay(0, 1456, 1150000);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 400u);
  EXPECT_EQ(image->height, 300u);
  EXPECT_EQ(pixel(*image, 100, 20), titleBarColour(5));  // under the own window
  EXPECT_EQ(pixel(*image, 260, 210), titleBarColour(9));  // another app's window is shown

  auto second = captureDisplay(2, 1456, 1150000);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->width, 800u);
  EXPECT_EQ(second->height, 600u);
  EXPECT_FALSE(captureDisplay(4, 1456, 1150000)) << "no display 4";
}

TEST(Capture, ADisplayHasNoSecondRoute) {
  for (const char* service : {"fails", "neverAnswers"}) {
    useScene(std::string(R"({"system": {"os": "26.0", "captureService": ")") + service + R"("},
      "displays": [{"id": 1, "bounds": [0, 0, 100, 100], "main": true}]})");
    EXPECT_FALSE(captureDisplay(1, 1456, 1150000, waitFor(service))) << service;
  }
}

TEST(Capture, PixelScaleIsTheDisplaysModeOverItsWidth) {
  useScene(scene("14.5", "answers", true));
  struct Case {
    Rect frame;
    double scale;
  };
  const Case cases[] = {
      {{100, 100, 200, 100}, 2},     // display 1
      {{1600, 100, 200, 100}, 3},    // display 2
      {{1400, 100, 400, 100}, 3},    // straddles; its centre is on display 2
      {{2600, 100, 100, 100}, 2},    // display 3 has no mode
      {{5000, 5000, 10, 10}, 2},     // on no display: the main one
  };
  for (const auto& c : cases) EXPECT_EQ(pixelScaleAt(c.frame), c.scale) << c.frame.x << "," << c.frame.y;

  useScene(R"({"displays": [{"id": 4, "bounds": [0, 0, 800, 600], "pixelWidth": 800},
                            {"id": 5, "bounds": [800, 0, 800, 600], "pixelWidth": 2400, "main": true}]})");
  EXPECT_EQ(pixelScaleAt({-500, -500, 10, 10}), 3) << "off every display: the main display's scale";
  EXPECT_EQ(pixelScaleAt({10, 10, 10, 10}), 1);
}

TEST(Capture, TheWaitRunsTheThreadsRunLoop) {
  // The signal fires from a task of this thread's own loop: a wait that blocked on the signal
  // would never let it run.
  CaptureSignal fromLoop;
  RunLoop::current()->post([&fromLoop] { fromLoop.fire(); });
  EXPECT_TRUE(waitDone(fromLoop, 5));

  // Fired from another thread while the loop has nothing to run.
  auto fromThread = std::make_shared<CaptureSignal>();
  std::thread later([fromThread] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    fromThread->fire();
  });
  EXPECT_TRUE(waitDone(*fromThread, 5));
  later.join();

  CaptureSignal never;
  EXPECT_FALSE(waitDone(never, 0.1));
}

}  // namespace
}  // namespace orvel::test
