// Where a walk's points fall, how deep and how far it goes, and what stops it.
#include <gtest/gtest.h>

#include "ax/walk.h"
#include "ax/walk_scene.h"
#include "service/job_control.h"

namespace orvel::test {
namespace {

TEST(WalkPoints, CentresCountOnTheWindowsEdgesButNotBeyond) {
  struct Case {
    const char* frame;  // of the element, global points; the window is at 100, 50, 400 x 300
    double scale;
    std::optional<WalkPoint> at;
  };
  const Case cases[] = {
      {"[480, 60, 40, 20]", 1, WalkPoint{400, 20}},   // centre exactly on the right edge
      {"[481, 60, 40, 20]", 1, std::nullopt},          // one point beyond it
      {"[110, 340, 20, 20]", 1, WalkPoint{20, 300}},  // on the bottom edge
      {"[110, 341, 20, 20]", 1, std::nullopt},
      {"[90, 40, 20, 20]", 1, WalkPoint{0, 0}},        // on the top-left corner
      {"[89, 40, 20, 20]", 1, std::nullopt},           // left of the window
      {"[100, 50, 1, 3]", 1.5, WalkPoint{1, 2}},       // 0.75 and 2.25 to the nearest
      {"[100, 50, 1, 1]", 5, WalkPoint{3, 3}},         // 2.5: halves go away from zero
      {"[100, 50, 3, 3]", 3, WalkPoint{5, 5}},         // 4.5: not to the even 4
      {"[100, 50, 3, 1]", 1, WalkPoint{2, 1}},         // 1.5 and 0.5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    auto& sim = useScene(R"({"apps": [{"pid": 10, "ax": {"children": [
        {"id": "w", "role": "AXWindow", "frame": [100, 50, 400, 300], "children": [
          {"role": "AXButton", "title": "T", "frame": )" + std::string(c.frame) + "}]}]}}]}");
    NodeWalk walk = walkWindow(sim, 10, "w", {.scale = c.scale});
    ASSERT_EQ(walk.nodes.size(), 2u);
    EXPECT_FALSE(walk.nodes[0].at) << "the window never gets a point";
    EXPECT_EQ(walk.nodes[1].at, c.at);
  }
}

TEST(WalkLimits, ElementsDeeperThan120AreLeftOutWithoutACut) {
  // The window is depth 0; 119 groups take depths 1 to 119; the button is 120, its child 121.
  auto& sim = useScene(windowScene(nestedInGroups(
      119, R"({"role": "AXButton", "title": "deepest", "children": [{"role": "AXButton", "title": "too deep"}]})")));
  NodeWalk walk = walkWindow(sim, 10, "w");
  ASSERT_NE(recordNamed(walk, "deepest"), nullptr);
  EXPECT_EQ(recordNamed(walk, "deepest")->depth, 120);
  EXPECT_EQ(recordNamed(walk, "too deep"), nullptr);
  EXPECT_EQ(walk.nodes.size(), 121u);
  EXPECT_FALSE(walk.cut);
  EXPECT_FALSE(walk.interrupted);
}

TEST(WalkLimits, AnElementReachableTwiceIsReadOnce) {
  auto& sim = useScene(windowScene(R"(
      {"id": "list", "role": "AXList", "attrs": {"AXVisibleChildren": [{"ref": "item"}, {"ref": "other"}],
                                                 "AXContents": [{"ref": "item"}]},
       "children": [{"id": "item", "role": "AXButton", "title": "item"}]},
      {"id": "other", "role": "AXButton", "title": "other"})"));
  std::uint64_t callsBefore = sim.withDesktop([](sim::Desktop& d) { return d.app(10)->axCalls; });
  NodeWalk walk = walkWindow(sim, 10, "w");
  std::uint64_t calls = sim.withDesktop([](sim::Desktop& d) { return d.app(10)->axCalls; }) - callsBefore;
  std::vector<std::string> names;
  for (const ElementRecord& r : walk.nodes) names.push_back(r.name.value_or("-"));
  // "other" is met first through the list's visible children, at the list's depth + 1.
  EXPECT_EQ(names, (std::vector<std::string>{"Doc", "-", "item", "other"}));
  EXPECT_EQ(walk.nodes[3].depth, 2);
  EXPECT_EQ(walk.elements.size(), 2u);
  // The window's frame (two reads before the walk); the window: one read (a window has no
  // actions); the list and the two buttons: a read and their actions each.
  EXPECT_EQ(calls, 2u + 1u + 3u * 2u);
}

std::string buttons(int count) {
  std::string out;
  for (int i = 1; i <= count; ++i) {
    out += std::string(i > 1 ? "," : "") + R"({"role": "AXButton", "title": "b)" + std::to_string(i) + "\"}";
  }
  return out;
}

TEST(WalkLimits, ALimitStopsTheWalkAtTheNextElementAndKeepsWhatItRead) {
  struct Case {
    WalkLimits limits;
    std::string children;
    const char* cut;
    std::size_t records;
  };
  // Texts are cut to 2000 characters, so 100 long titles and the window's "Doc" pass 200000.
  std::string longTitles;
  for (int i = 0; i < 105; ++i) longTitles += R"({"role": "AXButton", "title": ")" + std::string(2500, 'x') + R"("},)";
  longTitles += R"({"role": "AXButton"})";
  const Case cases[] = {
      // The fifth numbered element stays; the sixth button is never read.
      {{.maxElements = 5}, buttons(9), "elements", 6},
      {{.maxNodes = 3}, buttons(9), "nodes", 3},
      {{.maxElements = 9}, buttons(9), nullptr, 10},
      {{.maxElements = 1000}, longTitles, "chars", 101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.limits.maxElements << " elements, " << c.limits.maxNodes << " nodes");
    auto& sim = useScene(windowScene(c.children));
    NodeWalk walk = walkWindow(sim, 10, "w", {.limits = c.limits});
    EXPECT_EQ(walk.cut ? *walk.cut : "none", c.cut ? c.cut : "none");
    EXPECT_EQ(walk.nodes.size(), c.records);
    EXPECT_FALSE(walk.interrupted);
  }
}

TEST(WalkLimits, SlowElementsRunIntoTheSecondsLimit) {
  // 40 elements of 50 ms each need two seconds; the walk may take one.
  auto& sim = useScene(windowScene(R"({"id": "t", "role": "AXTable", "frame": [0, 0, 400, 300],
                                       "generate": {"rows": 40, "delay": 0.05}})"));
  NodeWalk walk = walkWindow(sim, 10, "w", {.limits = {.maxSeconds = 1}});
  EXPECT_EQ(walk.cut, "seconds");
  EXPECT_GT(walk.nodes.size(), 2u);
  EXPECT_LT(walk.nodes.size(), 42u);
}

TEST(WalkLimits, ACancelledJobReadsNoFurtherElement) {
  auto& sim = useScene(windowScene(buttons(3)));
  ElementRef window = sceneElement(sim, 10, "w");
  NodeWalk walk;
  std::uint64_t callsBefore = sim.withDesktop([](sim::Desktop& d) { return d.app(10)->axCalls; });
  cancelJob(902);
  underJob([&] {
    newNodeWalk(walk, WalkLimits{}, 10, 0, 1, Rect{0, 0, 400, 300});
    walkNodes(window, 0, walk);
    walkMenus(accessibility().axCreateApplication(10), walk);
  }, 902);
  EXPECT_EQ(walk.interrupted, "cancelled");
  EXPECT_FALSE(walk.cut);
  EXPECT_TRUE(walk.nodes.empty());
  EXPECT_EQ(sim.withDesktop([](sim::Desktop& d) { return d.app(10)->axCalls; }), callsBefore);
}

TEST(WalkLimits, AJobPastItsDeadlineStopsTheWalkWithTimeout) {
  auto& sim = useScene(windowScene(buttons(3)));
  ElementRef window = sceneElement(sim, 10, "w");
  NodeWalk walk;
  beginJob(903, -1);
  newNodeWalk(walk, WalkLimits{}, 10, 0, 1, Rect{0, 0, 400, 300});
  walkNodes(window, 0, walk);
  endJob(903);
  EXPECT_EQ(walk.interrupted, "timeout");
  EXPECT_TRUE(walk.nodes.empty());
}

}  // namespace
}  // namespace orvel::test
