// Matching accessibility windows to window-server windows by number and by frame.
#include "ax/windows.h"

#include <gtest/gtest.h>

#include <sstream>

#include "ax/scene_elements.h"
#include "platform/accessibility.h"
#include "platform/window_server.h"
#include "support/sim_fixture.h"

namespace orvel::test {
namespace {

std::string rectJson(const Rect& r) {
  std::ostringstream out;
  out << "[" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << "]";
  return out.str();
}

TEST(AxWindows, FramesMatchWhenEveryComponentDiffersByLessThanFourPoints) {
  const Rect frame{100, 100, 800, 600};
  struct Case {
    double dx, dy, dw, dh;
    bool match;
  };
  const Case cases[] = {
      {0, 0, 0, 0, true},         {3.9, 3.9, 3.9, 3.9, true}, {-3.9, -3.9, -3.9, -3.9, true},
      {4, 0, 0, 0, false},        {0, 4, 0, 0, false},        {0, 0, 4, 0, false},
      {0, 0, 0, 4, false},        {-4, 0, 0, 0, false},       {3.9, 3.9, 3.9, -4, false},
  };
  for (const Case& c : cases) {
    Rect bounds{frame.x + c.dx, frame.y + c.dy, frame.width + c.dw, frame.height + c.dh};
    // "main" is the fallback when no window matches, so a match shows as "other".
    auto& sim = useScene(R"({"apps": [{"pid": 10, "name": "Editor", "ax": {"children": [
        {"id": "main", "role": "AXWindow", "frame": [0, 0, 300, 200]},
        {"id": "other", "role": "AXWindow", "frame": )" + rectJson(frame) + R"(}]}}],
      "windows": [{"number": 501, "owner": 10, "bounds": )" + rectJson(bounds) + "}]}");
    std::string where = rectJson(bounds);
    EXPECT_EQ(sceneIdOf(sim, axWindow(accessibility().axCreateApplication(10), bounds)), c.match ? "other" : "main")
        << where;
    EXPECT_EQ(numberByFrameIn(kWindowListAll, 10, frame), c.match ? 501u : 0u) << where;
  }
}

constexpr const char* kThreeWindows = R"({
  "system": {"privateWindowGetter": GETTER},
  "apps": [
    {"pid": 10, "name": "Editor", "ax": {"attrs": {"AXMainWindow": {"ref": "b"}}, "children": [
      {"id": "a", "role": "AXWindow", "windowNumber": 11},
      {"id": "b", "role": "AXWindow", "windowNumber": 12},
      {"id": "c", "role": "AXWindow", "frame": [500, 500, 400, 300]}]}},
    {"pid": 20, "name": "Other", "ax": {"children": [{"id": "x", "role": "AXWindow", "windowNumber": 20}]}}],
  "windows": [
    {"number": 11, "owner": 10, "bounds": [0, 0, 640, 480]},
    {"number": 12, "owner": 10, "bounds": [40, 40, 640, 480]},
    {"number": 13, "owner": 10, "bounds": [502, 498, 401, 299]},
    {"number": 14, "owner": 10, "bounds": [900, 900, 100, 100]},
    {"number": 15, "owner": 10, "bounds": null},
    {"number": 20, "owner": 20, "bounds": [500, 500, 400, 300]}]
})";

std::string threeWindows(bool getter) {
  std::string scene = kThreeWindows;
  scene.replace(scene.find("GETTER"), 6, getter ? "true" : "false");
  return scene;
}

TEST(AxWindows, ResolvesANumberByPrivateNumberThenByTheWindowServersFrame) {
  struct Case {
    std::uint32_t number;
    const char* window;
  };
  const Case cases[] = {
      {11, "a"}, {12, "b"},
      {13, "c"},  // no private number; the window server's bounds match its frame
      {14, "b"},  // the app's window that matches nothing: its main window
      {15, ""},   // bounds that do not parse
      {20, ""},   // another process's window, though its bounds match "c"
      {99, ""},   // no such window
  };
  for (bool getter : {true, false}) {
    auto& sim = useScene(threeWindows(getter));
    ElementRef app = accessibility().axCreateApplication(10);
    for (const Case& c : cases) {
      EXPECT_EQ(sceneIdOf(sim, resolveWindow(app, 10, c.number)), c.window)
          << "window " << c.number << (getter ? "" : " without the private getter");
      EXPECT_EQ(sceneIdOf(sim, axWindowWithNumber(10, c.number)), c.window) << "window " << c.number;
    }
  }
}

TEST(AxWindows, APrivateNumberWinsOverAnEarlierWindowWhoseFrameMatches) {
  for (bool getter : {true, false}) {
    auto& sim = useScene(std::string(R"({"system": {"privateWindowGetter": )") + (getter ? "true" : "false") +
                         R"(}, "apps": [{"pid": 10, "name": "Editor", "ax": {"children": [
          {"id": "a", "role": "AXWindow", "windowNumber": 11, "frame": [40, 40, 640, 480]},
          {"id": "b", "role": "AXWindow", "windowNumber": 12}]}}],
        "windows": [{"number": 11, "owner": 10, "bounds": [0, 0, 640, 480]},
                    {"number": 12, "owner": 10, "bounds": [40, 40, 640, 480]}]})");
    EXPECT_EQ(sceneIdOf(sim, resolveWindow(accessibility().axCreateApplication(10), 10, 12)), getter ? "b" : "a");
  }
}

TEST(AxWindows, TheMainWindowFallbackMustBeAWindow) {
  auto& sim = useScene(R"({"apps": [{"pid": 10, "name": "Editor", "ax": {
      "attrs": {"AXMainWindow": {"ref": "sheet"}}, "children": [
        {"id": "a", "role": "AXWindow", "frame": [0, 0, 640, 480], "children": [{"id": "sheet", "role": "AXSheet"}]}]}}],
    "windows": [{"number": 14, "owner": 10, "bounds": [900, 900, 100, 100]}]})");
  EXPECT_EQ(sceneIdOf(sim, resolveWindow(accessibility().axCreateApplication(10), 10, 14)), "");
  EXPECT_EQ(sceneIdOf(sim, axWindow(accessibility().axCreateApplication(10), Rect{1, 1, 641, 479})), "a");
}

TEST(AxWindows, NumberZeroMeansFocusedThenMainThenFirstWindow) {
  struct Case {
    const char* appAttrs;
    const char* window;
  };
  const Case cases[] = {
      {R"({"AXFocusedWindow": {"ref": "c"}, "AXMainWindow": {"ref": "b"}})", "c"},
      {R"({"AXFocusedWindow": null, "AXMainWindow": {"ref": "b"}})", "b"},
      {R"({"AXFocusedWindow": null, "AXMainWindow": null})", "a"},
      {R"({"AXFocusedWindow": null, "AXMainWindow": null, "AXWindows": []})", ""},
  };
  for (const Case& c : cases) {
    auto& sim = useScene(std::string(R"({"apps": [{"pid": 10, "name": "Editor", "ax": {"attrs": )") + c.appAttrs +
                         R"(, "children": [
        {"id": "a", "role": "AXWindow", "windowNumber": 11}, {"id": "b", "role": "AXWindow", "windowNumber": 12},
        {"id": "c", "role": "AXWindow", "windowNumber": 13}]}}],
      "windows": [{"number": 11, "owner": 10, "bounds": [0, 0, 640, 480]}]})");
    EXPECT_EQ(sceneIdOf(sim, resolveWindow(accessibility().axCreateApplication(10), 10, 0)), c.window) << c.appAttrs;
    EXPECT_FALSE(axWindowWithNumber(10, 0)) << c.appAttrs;
  }
}

TEST(AxWindows, WithoutThePrivateGetterNumbersComeOnlyFromFrames) {
  auto& sim = useScene(threeWindows(false));
  EXPECT_EQ(axWindowNumber(sceneElement(sim, 10, "a")), 0u);
  EXPECT_TRUE(axWindowNumbers(10).empty());
  EXPECT_EQ(windowNumberByFrame(10, Rect{0, 0, 640, 480}), 11u);
  EXPECT_EQ(windowNumberByFrame(10, Rect{500, 500, 400, 300}), 13u);

  auto& withGetter = useScene(threeWindows(true));
  EXPECT_EQ(axWindowNumber(sceneElement(withGetter, 10, "b")), 12u);
  EXPECT_EQ(axWindowNumbers(10), (std::set<std::uint32_t>{11, 12}));  // "c" has none
  EXPECT_EQ(axWindowNumbers(20), (std::set<std::uint32_t>{20}));
}

TEST(AxWindows, NumberByFrameTakesOnlyTheProcesssLayerZeroWindows) {
  const Rect frame{100, 100, 500, 400};
  auto& sim = useScene(R"({"windows": [
      {"number": 30, "owner": 10, "layer": 3, "bounds": [100, 100, 500, 400]},
      {"number": 31, "owner": 20, "bounds": [100, 100, 500, 400]},
      {"number": 32, "owner": 10, "bounds": [101, 99, 501, 399]}]})");
  EXPECT_EQ(numberByFrameIn(kWindowListAll, 10, frame), 32u);
  EXPECT_EQ(windowNumberByFrame(10, frame), 32u);
  sim.withDesktop([](sim::Desktop& d) { d.windows.pop_back(); });
  EXPECT_EQ(numberByFrameIn(kWindowListAll, 10, frame), 0u);
  EXPECT_EQ(windowNumberByFrame(10, frame), 0u);
}

TEST(AxWindows, NumberByFramePrefersOnScreenWindowsThenTakesAny) {
  const Rect frame{100, 100, 500, 400};
  auto& sim = useScene(R"({"windows": [
      {"number": 40, "owner": 10, "onScreen": false, "bounds": [100, 100, 500, 400]},
      {"number": 41, "owner": 10, "bounds": [102, 102, 500, 400]}]})");
  EXPECT_EQ(windowNumberByFrame(10, frame), 41u);
  sim.withDesktop([](sim::Desktop& d) { d.windows.pop_back(); });
  EXPECT_EQ(windowNumberByFrame(10, frame), 40u);
  EXPECT_EQ(numberByFrameIn(kWindowListOnScreenOnly, 10, frame), 0u);
}

TEST(AxWindows, WindowInfoFindsTheRecordByNumber) {
  useScene(threeWindows(true));
  auto record = cgWindowInfo(12);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->ownerPid, 10);
  EXPECT_EQ(record->bounds, (Rect{40, 40, 640, 480}));
  EXPECT_FALSE(cgWindowInfo(99));
  EXPECT_FALSE(cgWindowInfo(0));
}

}  // namespace
}  // namespace orvel::test
