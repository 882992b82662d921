// Keeping a covered window drawn: which windows count as covering it, the pinned map, and putting
// the settings back.
#include <gtest/gtest.h>

#include <unistd.h>

#include "input/sky.h"
#include "support/sim_fixture.h"

namespace orvel::test {
namespace {

const Rect kBounds{100, 100, 400, 300};

// The editor's window 501 at kBounds, with `above` listed in front of it (front to back).
std::string sceneWith(const std::string& above) {
  return R"({"system": {"os": "26.0"},
    "apps": [{"pid": 10, "name": "Editor"}, {"pid": 20, "name": "Other", "active": true}],
    "windows": [)" + above + (above.empty() ? "" : ",") +
         R"({"number": 501, "owner": 10, "bounds": [100, 100, 400, 300]},
      {"number": 502, "owner": 20, "bounds": [0, 0, 1000, 800]}]})";
}
std::string window(int number, const std::string& owner, const std::string& bounds, const std::string& extra = "") {
  return R"({"number": )" + std::to_string(number) + R"(, "owner": )" + owner + R"(, "bounds": )" + bounds + extra +
         "}";
}
const std::string kOwn = std::to_string(getpid());

TEST(SkyKeepVisible, OnlyOtherProcessesNormalWindowsInFrontCountAsCovering) {
  struct Case {
    const char* name;
    std::string above;
    int answer;
  };
  const Case cases[] = {
      {"covered by one window", window(601, "20", "[50, 50, 600, 500]"), kKeepVisibleCovered},
      {"covered by two windows together",
       window(601, "20", "[100, 100, 200, 300]") + "," + window(602, "20", "[300, 100, 200, 300]"),
       kKeepVisibleCovered},
      // The samples are the centres of a 16 x 16 grid of cells (25 x 18.75 points here): a strip
      // narrower than half a cell along the edges does not show.
      {"uncovered only outside the outermost samples", window(601, "20", "[112, 109, 376, 282]"),
       kKeepVisibleCovered},
      {"covered but for the last column of samples", window(601, "20", "[100, 100, 380, 300]"), kKeepVisiblePinned},
      {"covered but for the last row of samples", window(601, "20", "[100, 100, 400, 285]"), kKeepVisiblePinned},
      {"covered by the helper's own windows", window(601, kOwn, "[50, 50, 600, 500]"), kKeepVisiblePinned},
      {"covered by a window at another layer", window(601, "20", "[50, 50, 600, 500]", R"(, "layer": 25)"),
       kKeepVisiblePinned},
      {"covered by a window that is not on screen", window(601, "20", "[50, 50, 600, 500]", R"(, "onScreen": false)"),
       kKeepVisiblePinned},
      {"nothing in front (the window behind does not count)", "", kKeepVisiblePinned},
  };
  for (const Case& c : cases) {
    auto& sim = useScene(sceneWith(c.above));
    EXPECT_EQ(skyKeepVisible(501, kBounds), c.answer) << c.name;
    auto switches = sim.occlusionSwitches();
    if (c.answer == kKeepVisibleCovered) {
      EXPECT_TRUE(switches.empty()) << c.name << ": a hidden window is left alone";
      EXPECT_EQ(sim.occlusionNotifications(501), true) << c.name;
    } else {
      ASSERT_EQ(switches.size(), 1u) << c.name;
      EXPECT_EQ(switches[0].window, 501u) << c.name;
      EXPECT_FALSE(switches[0].enable) << c.name;
      EXPECT_EQ(sim.occlusionNotifications(501), false) << c.name;
    }
  }
}

TEST(SkyKeepVisible, APinnedWindowAnswersFromTheMapWithoutAskingAgain) {
  auto& sim = useScene(sceneWith(""));
  EXPECT_EQ(skyKeepVisible(501, kBounds), kKeepVisiblePinned);
  // Even a covering window that appears later does not change the answer: the window is pinned.
  sim.withDesktop([](sim::Desktop& d) {
    sim::SimWindow cover;
    cover.number = 601;
    cover.owner = 20;
    cover.bounds = Rect{0, 0, 1000, 1000};
    d.windows.insert(d.windows.begin(), cover);
  });
  EXPECT_EQ(skyKeepVisible(501, kBounds), kKeepVisiblePinned);
  EXPECT_EQ(sim.occlusionSwitches().size(), 1u);
}

TEST(SkyKeepVisible, EmptyBoundsOrAWindowTheServerRefusesAreNotPinned) {
  struct Case {
    const char* name;
    std::uint32_t window;
    Rect bounds;
    int answer;
  };
  const Case cases[] = {
      {"no width", 501, {100, 100, 0, 300}, kKeepVisibleCovered},
      {"negative height", 501, {100, 100, 400, -1}, kKeepVisibleCovered},
      {"no window number", 0, kBounds, kKeepVisibleUnavailable},
      {"a window the server does not have", 777, kBounds, kKeepVisibleUnavailable},
  };
  for (const Case& c : cases) {
    auto& sim = useScene(sceneWith(""));
    EXPECT_EQ(skyKeepVisible(c.window, c.bounds), c.answer) << c.name;
    EXPECT_TRUE(sim.occlusionSwitches().empty()) << c.name;
    releaseAll();
    EXPECT_TRUE(sim.occlusionSwitches().empty()) << c.name << ": nothing to put back";
  }
}

TEST(SkyKeepVisible, ReleaseAllPutsThePreviousSettingsBack) {
  auto& sim = useScene(R"({"system": {"os": "27.0"}, "apps": [{"pid": 10, "name": "Editor"}],
    "windows": [{"number": 501, "owner": 10, "bounds": [100, 100, 400, 300]},
                {"number": 502, "owner": 10, "bounds": [600, 100, 300, 300], "occlusionNotifications": false}]})");
  EXPECT_EQ(skyKeepVisible(501, kBounds), kKeepVisiblePinned);
  EXPECT_EQ(skyKeepVisible(502, {600, 100, 300, 300}), kKeepVisiblePinned);
  EXPECT_EQ(sim.occlusionNotifications(501), false);
  EXPECT_EQ(sim.occlusionNotifications(502), false);
  auto pinned = sim.takeOcclusionSwitches();
  ASSERT_EQ(pinned.size(), 2u);
  EXPECT_TRUE(pinned[0].previous);
  EXPECT_FALSE(pinned[1].previous);

  releaseAll();
  EXPECT_EQ(sim.occlusionNotifications(501), true);
  EXPECT_EQ(sim.occlusionNotifications(502), false);
  auto restored = sim.takeOcclusionSwitches();
  ASSERT_EQ(restored.size(), 2u);
  EXPECT_EQ(restored[0].window, 501u);
  EXPECT_TRUE(restored[0].enable);
  EXPECT_EQ(restored[1].window, 502u);
  EXPECT_FALSE(restored[1].enable);

  // The process is ending: a window is no longer pinned, since nothing would put it back.
  releaseAll();
  EXPECT_EQ(skyKeepVisible(501, kBounds), kKeepVisibleUnavailable);
  EXPECT_TRUE(sim.occlusionSwitches().empty());
}

}  // namespace
}  // namespace orvel::test
