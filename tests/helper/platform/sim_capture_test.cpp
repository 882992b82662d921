// The simulated desktop's screen capture draws real pixels: a window alone even when covered, a
// display as it looks with some windows left out, at the display's pixel scale; and the capture
// service can fail, stay silent or leave a window out while the window server still captures it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <set>

#include "platform/screen_capture.h"
#include "platform/sky_light.h"
#include "platform/sim/control_channel.h"
#include "platform/sim/scene_loader.h"
#include "platform/sim/sim_render.h"
#include "support/sim_fixture.h"

namespace orvel::test {
namespace {

using sim::Rgb;
using sim::titleBarColour;

// Window 11 is in front of window 12; their title bars overlap around (120, 60). Display 1 has one
// pixel per point, display 2 two, display 3 no mode.
constexpr const char* kScene = R"({
  "displays": [
    {"id": 1, "bounds": [0, 0, 400, 300], "pixelWidth": 400, "main": true},
    {"id": 2, "bounds": [400, 0, 200, 100], "pixelWidth": 400},
    {"id": 3, "bounds": [600, 0, 100, 100], "pixelWidth": null}
  ],
  "apps": [{"pid": 10, "name": "Editor", "ax": {"children": [
    {"role": "AXWindow", "windowNumber": 12, "children": [
      {"role": "AXImage", "frame": [110, 100, 40, 40], "image": "#ff0000"},
      {"role": "AXImage", "frame": [160, 100, 40, 40], "image": "noise"}
    ]}
  ]}}],
  "windows": [
    {"number": 11, "owner": 10, "bounds": [50, 50, 200, 150]},
    {"number": 12, "owner": 10, "bounds": [100, 40, 200, 150]},
    {"number": 13, "owner": 10, "bounds": [420, 10, 100, 50]},
    {"number": 14, "owner": 10, "bounds": [300, 200, 80, 60], "shareable": false}
  ]
})";

Rgb pixel(const Bitmap& b, std::size_t x, std::size_t y) {
  const std::uint8_t* p = &b.rgba[(y * b.width + x) * 4];
  return Rgb{p[0], p[1], p[2]};
}

// Runs one asynchronous call and waits for its completion; nullopt (outer) when it never came.
template <typename T, typename Start>
std::optional<std::optional<T>> waitFor(Start start, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  struct Box {
    std::mutex lock;  // guards result and done; the completion may run on another thread
    std::condition_variable changed;
    std::optional<T> result;
    bool done = false;
  };
  auto box = std::make_shared<Box>();
  start([box](std::optional<T> r) {
    std::lock_guard<std::mutex> guard(box->lock);
    box->result = std::move(r);
    box->done = true;
    box->changed.notify_all();
  });
  std::unique_lock<std::mutex> guard(box->lock);
  if (!box->changed.wait_for(guard, limit, [&] { return box->done; })) return std::nullopt;
  return box->result;
}

std::optional<Bitmap> capture(const ContentFilter& filter) {
  CaptureConfig config;
  config.width = sim::pixelsFor(filter.contentRect.width, filter.pointPixelScale);
  config.height = sim::pixelsFor(filter.contentRect.height, filter.pointPixelScale);
  auto outcome = waitFor<Bitmap>([&](auto done) { screenCapture().scCaptureImage(filter, config, done); });
  if (!outcome) {
    ADD_FAILURE() << "the capture never completed";
    return std::nullopt;
  }
  return *outcome;
}

TEST(SimCapture, AWindowCaptureShowsACoveredWindowAlone) {
  useScene(kScene);
  ASSERT_NE(titleBarColour(11), titleBarColour(12)) << "the scene needs windows that look different";
  auto filter = screenCapture().scWindowFilter(12);
  ASSERT_TRUE(filter);
  auto image = capture(*filter);
  ASSERT_TRUE(image);
  ASSERT_EQ(image->width, 200u);
  ASSERT_EQ(image->height, 150u);
  // (120, 60) on screen is window 11's title bar; the capture of 12 shows its own there.
  EXPECT_EQ(pixel(*image, 20, 20), titleBarColour(12));
  // Its elements are drawn too: the red one at its frame.
  EXPECT_EQ(pixel(*image, 30, 80), (Rgb{255, 0, 0}));
}

TEST(SimCapture, ADisplayCaptureShowsTheTopWindowAndLeavesOutExcludedOnes) {
  useScene(kScene);
  struct Case {
    std::vector<std::uint32_t> excluded;
    Rgb atOverlap;  // at (120, 60), where both title bars are
  };
  const Case cases[] = {
      {{}, titleBarColour(11)},
      {{11}, titleBarColour(12)},
      {{11, 12}, sim::kDesktopColour},
      {{12}, titleBarColour(11)},
  };
  for (const auto& c : cases) {
    auto filter = screenCapture().scDisplayFilter(1, c.excluded);
    ASSERT_TRUE(filter);
    auto image = capture(*filter);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, 400u);
    EXPECT_EQ(pixel(*image, 120, 60), c.atOverlap) << "excluding " << c.excluded.size() << " windows";
  }
}

TEST(SimCapture, ImagesFollowTheDisplaysPixelScale) {
  useScene(kScene);
  struct Case {
    std::uint32_t window;
    double scale;
    std::size_t width, height;
  };
  const Case cases[] = {
      {11, 1, 200, 150},  // on display 1
      {13, 2, 200, 100},  // on display 2: twice its size in points
  };
  for (const auto& c : cases) {
    auto filter = screenCapture().scWindowFilter(c.window);
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->pointPixelScale, c.scale) << c.window;
    auto images = skyLight().slsHWCaptureWindowList(skyLight().slsMainConnectionID(), {c.window}, 0);
    ASSERT_EQ(images.size(), 1u) << c.window;
    EXPECT_EQ(images[0].width, c.width) << c.window;
    EXPECT_EQ(images[0].height, c.height) << c.window;
    EXPECT_EQ(images[0].rgba.size(), c.width * c.height * 4) << c.window;
  }
  auto display2 = screenCapture().scDisplayFilter(2, {});
  ASSERT_TRUE(display2);
  EXPECT_EQ(display2->pointPixelScale, 2);
  auto image = capture(*display2);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 400u);
  EXPECT_EQ(image->height, 200u);
  // Window 13's title bar at (430, 20) lands at twice those coordinates less the display's origin.
  EXPECT_EQ(pixel(*image, 60, 40), titleBarColour(13));
  // A display without a mode is captured at one pixel per point.
  auto display3 = screenCapture().scDisplayFilter(3, {});
  ASSERT_TRUE(display3);
  EXPECT_EQ(display3->pointPixelScale, 1);
}

// A window's title bar is drawn under its elements: a button whose frame lies in the title-bar
// strip (as the close button's does) shows in every kind of capture, and the bar shows beside it.
TEST(SimCapture, ElementsInTheTitleBarStripAreDrawnOverTheBar) {
  useScene(R"({
    "displays": [{"id": 1, "bounds": [0, 0, 200, 200], "pixelWidth": 200, "main": true}],
    "apps": [{"pid": 10, "ax": {"children": [
      {"role": "AXWindow", "windowNumber": 7, "children": [
        {"role": "AXButton", "subrole": "AXCloseButton", "frame": [28, 28, 14, 14], "image": "#00ff00"}
      ]}
    ]}}],
    "windows": [{"number": 7, "owner": 10, "bounds": [20, 20, 150, 100]}]
  })");
  const Rgb button{0, 255, 0};
  auto windowFilter = screenCapture().scWindowFilter(7);
  auto displayFilter = screenCapture().scDisplayFilter(1, {});
  ASSERT_TRUE(windowFilter && displayFilter);
  auto windowImage = capture(*windowFilter);
  auto displayImage = capture(*displayFilter);
  auto serverImages = skyLight().slsHWCaptureWindowList(1, {7}, 0);
  ASSERT_TRUE(windowImage && displayImage);
  ASSERT_EQ(serverImages.size(), 1u);
  struct Case {
    const char* capture;
    const Bitmap& image;
    std::size_t originX, originY;  // where the window's top-left corner is in the image
  };
  const Case cases[] = {
      {"capture service, window", *windowImage, 0, 0},
      {"capture service, display", *displayImage, 20, 20},
      {"window server", serverImages[0], 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pixel(c.image, c.originX + 15, c.originY + 15), button) << c.capture;
    EXPECT_EQ(pixel(c.image, c.originX + 140, c.originY + 4), titleBarColour(7)) << c.capture;
  }
}

// Display captures keep their last frame for an unchanged desktop; any change the picture shows
// still shows in the next capture.
TEST(SimCapture, ADisplayCaptureAfterAChangeShowsTheChange) {
  constexpr const char* scene = R"({
    "displays": [{"id": 1, "bounds": [0, 0, 200, 200], "pixelWidth": 200, "main": true}],
    "apps": [{"pid": 10, "ax": {"children": [
      {"role": "AXWindow", "windowNumber": 7, "children": [
        {"role": "AXImage", "frame": [40, 60, 20, 20], "image": "#00ff00"}
      ]}
    ]}}],
    "windows": [{"number": 7, "owner": 10, "bounds": [20, 20, 150, 100]}]
  })";
  auto recolour = [](sim::Desktop& d) {
    for (auto& [serial, e] : d.apps[0].elements) {
      if (e.image == "#00ff00") e.image = "#0000ff";
    }
  };
  auto moveWindow = [](sim::Desktop& d) { d.windows[0].bounds = Rect{20, 120, 150, 60}; };
  auto moveElement = [](sim::Desktop& d) {
    for (auto& [serial, e] : d.apps[0].elements) {
      if (e.image == "#00ff00") e.attrs["AXPosition"] = Value::point(Point{100, 60});
    }
  };
  auto nothing = [](sim::Desktop&) {};
  struct Case {
    const char* change;
    std::function<void(sim::Desktop&)> apply;
    std::vector<std::uint32_t> excludedAfter;
    Rgb at50x70;
  };
  const Case cases[] = {
      {"none", nothing, {}, Rgb{0, 255, 0}},
      {"element recoloured", recolour, {}, Rgb{0, 0, 255}},
      {"element moved", moveElement, {}, Rgb{236, 236, 236}},
      {"window moved", moveWindow, {}, sim::kDesktopColour},
      {"window left out", nothing, {7}, sim::kDesktopColour},
  };
  for (const auto& c : cases) {
    auto& sim = useScene(scene);
    auto before = screenCapture().scDisplayFilter(1, {});
    ASSERT_TRUE(before);
    auto first = capture(*before);
    ASSERT_TRUE(first) << c.change;
    EXPECT_EQ(pixel(*first, 50, 70), (Rgb{0, 255, 0})) << c.change;
    sim.withDesktop([&](sim::Desktop& d) { c.apply(d); });
    auto after = screenCapture().scDisplayFilter(1, c.excludedAfter);
    ASSERT_TRUE(after);
    auto second = capture(*after);
    ASSERT_TRUE(second) << c.change;
    EXPECT_EQ(pixel(*second, 50, 70), c.at50x70) << c.change;
    EXPECT_EQ(second->width, 200u) << c.change;
  }
}

TEST(SimCapture, NoiseIsNotFlat) {
  useScene(kScene);
  auto images = skyLight().slsHWCaptureWindowList(1, {12}, 0);
  ASSERT_EQ(images.size(), 1u);
  // The noise element covers (160..200, 100..140) on screen: (60..100, 60..100) in the image.
  std::set<std::uint32_t> colours;
  for (std::size_t y = 60; y < 100; ++y) {
    for (std::size_t x = 60; x < 100; ++x) {
      Rgb p = pixel(images[0], x, y);
      colours.insert(static_cast<std::uint32_t>(p.r << 16 | p.g << 8 | p.b));
    }
  }
  EXPECT_GT(colours.size(), 1000u);
}

TEST(SimCapture, TheServiceCanFailOrNeverAnswer) {
  struct Case {
    const char* service;
    bool completes;
  };
  const Case cases[] = {{"fails", true}, {"neverAnswers", false}};
  for (const auto& c : cases) {
    useScene(std::string(R"({"system": {"captureService": ")") + c.service + R"("},
      "displays": [{"id": 1, "bounds": [0, 0, 100, 100], "main": true}],
      "windows": [{"number": 5, "owner": 10, "bounds": [0, 0, 50, 50]}]})");
    auto wait = c.completes ? std::chrono::milliseconds(10000) : std::chrono::milliseconds(300);
    auto content = waitFor<ShareableContent>(
        [](auto done) { screenCapture().scGetShareableContent(true, false, done); }, wait);
    EXPECT_EQ(content.has_value(), c.completes) << c.service;
    if (content) {
      EXPECT_FALSE(content->has_value()) << c.service;
    }
    // Filters are made without asking the service; the capture itself is what fails.
    auto filter = screenCapture().scWindowFilter(5);
    ASSERT_TRUE(filter) << c.service;
    CaptureConfig config{50, 50};
    auto image = waitFor<Bitmap>([&](auto done) { screenCapture().scCaptureImage(*filter, config, done); }, wait);
    EXPECT_EQ(image.has_value(), c.completes) << c.service;
    if (image) {
      EXPECT_FALSE(image->has_value()) << c.service;
    }
    // The window server's own capture does not go through the service.
    EXPECT_EQ(skyLight().slsHWCaptureWindowList(1, {5}, 0).size(), 1u) << c.service;
  }
}

TEST(SimCapture, AWindowTheServiceDoesNotListIsStillCapturedByTheWindowServer) {
  useScene(kScene);
  auto content = waitFor<ShareableContent>(
      [](auto done) { screenCapture().scGetShareableContent(true, false, done); });
  ASSERT_TRUE(content && *content);
  std::set<std::uint32_t> listed;
  for (const auto& w : (*content)->windows) listed.insert(w.windowID);
  EXPECT_EQ(listed, (std::set<std::uint32_t>{11, 12, 13}));
  EXPECT_EQ((*content)->displays.size(), 3u);
  EXPECT_FALSE(screenCapture().scWindowFilter(14));
  auto images = skyLight().slsHWCaptureWindowList(1, {14}, 0);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(pixel(images[0], 10, 10), titleBarColour(14));
}

TEST(SimCapture, ScenesWithBadCaptureKeysAreRefused) {
  struct Case {
    const char* scene;
    const char* error;
  };
  const Case cases[] = {
      {R"({"system": {"captureService": "sometimes"}})",
       R"(system.captureService: expected "answers", "fails" or "neverAnswers")"},
      {R"({"apps": [{"pid": 3, "ax": {"children": [{"image": "red"}]}}]})",
       R"(apps[0].ax.children[0].image: expected "#rrggbb" or "noise")"},
      {R"({"apps": [{"pid": 3, "ax": {"children": [{"image": "#12345g"}]}}]})",
       R"(apps[0].ax.children[0].image: expected "#rrggbb" or "noise")"},
      {R"({"windows": [{"number": 1, "owner": 3, "bounds": [0, 0, 1, 1], "shareable": 1}]})",
       "windows[0].shareable: expected true or false"},
  };
  for (const auto& c : cases) {
    sim::Desktop desktop;
    std::string error;
    EXPECT_FALSE(sim::loadScene(c.scene, 0, desktop, error)) << c.scene;
    EXPECT_EQ(error, c.error) << c.scene;
  }
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SimCapture, TheScreenshotCommandWritesAPngOfADisplay) {
  auto& sim = useScene(kScene);
  char folder[] = "/tmp/orvel-shot-XXXXXX";
  ASSERT_TRUE(mkdtemp(folder));
  std::string path = std::string(folder) + "/display.png";
  EXPECT_EQ(sim::controlCommand(sim, R"({"cmd":"screenshot","display":2,"path":")" + path + "\"}"),
            R"({"ok":true,"width":400,"height":200})");
  EXPECT_EQ(readFile(path).substr(0, 8), "\x89PNG\r\n\x1a\n");

  struct Case {
    std::string command;
    const char* error;
  };
  const Case cases[] = {
      {R"({"cmd":"screenshot","path":"shot.png"})", "the path must be absolute"},
      {R"({"cmd":"screenshot","path":")" + std::string(folder) + R"(/a\u0000b.png"})",
       "the path must not contain NUL bytes"},
      {R"({"cmd":"screenshot"})", R"(\"path\" must be an absolute file path)"},
      {R"({"cmd":"screenshot","display":9,"path":")" + std::string(folder) + R"(/x.png"})", "no such display"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sim::controlCommand(sim, c.command), std::string(R"({"ok":false,"error":")") + c.error + "\"}")
        << c.command;
  }
  // Nothing but the one image is left in the folder: no temporary files, no refused names.
  std::remove(path.c_str());
  EXPECT_EQ(rmdir(folder), 0);
}

}  // namespace
}  // namespace orvel::test
