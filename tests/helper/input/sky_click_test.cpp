// Clicking a background window through the window server: the events, their fields and waits, and
// the records around them.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "input/sky.h"
#include "input/sky_scenes.h"
#include "platform/clocks.h"
#include "support/sim_fixture.h"

namespace orvel::test {
namespace {

using sim::PostedEvent;

const Rect kBounds{100, 50, 400, 300};

struct Expected {
  EventType type;
  bool atPoint;
  std::int64_t number, clickState;
  double waitMs;  // at least this long before the next event
};

// Each event goes out twice, through the window server and then through the public route; both
// carry the same event. Checks every event against `expected` and answers the click tag.
std::int64_t expectSequence(const std::vector<PostedEvent>& posted, const std::vector<Expected>& expected,
                            Point point, Point inWindow) {
  EXPECT_EQ(posted.size(), 2 * expected.size());
  if (posted.size() != 2 * expected.size()) return -1;
  std::int64_t tag = posted[0].event.fields.size() > 6 ? posted[0].event.fields[6].second : -1;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Expected& want = expected[i];
    for (std::size_t copy = 0; copy < 2; ++copy) {
      const PostedEvent& p = posted[2 * i + copy];
      const InputEvent& e = p.event;
      std::string where = "event " + std::to_string(i + 1) + (copy ? " (public route)" : " (window server)");
      EXPECT_EQ(p.route, copy ? PostedEvent::Route::ToPid : PostedEvent::Route::SkyLightToPid) << where;
      EXPECT_EQ(p.pid, 10) << where;
      EXPECT_EQ(e.source, EventSourceState::HIDSystem) << where;
      EXPECT_EQ(e.type, want.type) << where;
      Point at = want.atPoint ? point : Point{-1, -1};
      Point rel = want.atPoint ? inWindow : Point{-1, -1};
      EXPECT_EQ(e.location, at) << where;
      EXPECT_EQ(e.windowLocation, std::optional<Point>(rel)) << where;
      const std::vector<std::pair<int, std::int64_t>> fields = {
          {0, want.number}, {1, want.clickState}, {3, 0}, {7, 3}, {40, 10},
          {51, 501},        {58, tag},            {91, 501}, {92, 501}};
      EXPECT_EQ(e.fields, fields) << where;
    }
    if (i + 1 < expected.size()) {
      EXPECT_GE(millisBetween(posted[2 * i + 1].time, posted[2 * i + 2].time), want.waitMs)
          << "wait after event " << i + 1;
    }
  }
  return tag;
}

const std::vector<Expected> kSingle = {
    {EventType::MouseMoved, true, 2, 0, 15},  {EventType::LeftMouseDown, false, 1, 1, 1},
    {EventType::LeftMouseUp, false, 2, 1, 100}, {EventType::LeftMouseDown, true, 3, 1, 1},
    {EventType::LeftMouseUp, true, 3, 1, 0},
};

TEST(SkyClick, ABackgroundClickIsActivateEventsDeactivateWithItsWaits) {
  auto& sim = useScene(kBackgroundEditor);
  std::uint64_t before = clocks().uptimeNanoseconds();
  double started = sim.mediaTime();
  ASSERT_TRUE(skyClick(10, 501, 1, 150, 80, kBounds));
  double ended = sim.mediaTime();
  std::uint64_t after = clocks().uptimeNanoseconds();

  auto posted = sim.takePostedEvents();
  std::int64_t tag = expectSequence(posted, kSingle, {150, 80}, {50, 30});
  // The tag is the uptime in nanoseconds modulo one second, read during the click.
  ASSERT_GE(tag, 0);
  EXPECT_LT(tag, 1000000000);
  EXPECT_LE((static_cast<std::uint64_t>(tag) + 1000000000u - before % 1000000000u) % 1000000000u, after - before);

  auto records = sim.takePostedRecords();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].bytes[138], 1) << "activate first";
  EXPECT_EQ(records[1].bytes[138], 2) << "deactivate last";
  for (const auto& r : records) {
    EXPECT_EQ(r.pid, 10);
    EXPECT_EQ(r.bytes[8], 13);
    EXPECT_EQ(r.bytes[60], 501 & 0xFF);
    EXPECT_EQ(r.bytes[61], 501 >> 8);
  }
  ASSERT_FALSE(posted.empty());
  EXPECT_GE(millisBetween(started, records[0].time), 0.0);
  EXPECT_GE(millisBetween(records[0].time, posted.front().time), 10.0) << "wait after activating";
  EXPECT_GE(millisBetween(posted.back().time, records[1].time), 100.0) << "wait before deactivating";
  EXPECT_GE(millisBetween(records[1].time, ended), 10.0) << "wait after deactivating";
}

TEST(SkyClick, ADoubleClickAddsASecondPressAndReleaseAfterAPause) {
  auto& sim = useScene(kBackgroundEditor);
  ASSERT_TRUE(skyClick(10, 501, 2, 499, 349, kBounds));  // the last point inside the window
  std::vector<Expected> expected = kSingle;
  expected.back().waitMs = 80;
  expected.push_back({EventType::LeftMouseDown, true, 3, 2, 1});
  expected.push_back({EventType::LeftMouseUp, true, 3, 2, 0});
  expectSequence(sim.takePostedEvents(), expected, {499, 349}, {399, 299});
  EXPECT_EQ(sim.takePostedRecords().size(), 2u);
}

TEST(SkyClick, TheFrontmostApplicationGetsNoActivateOrDeactivateRecord) {
  auto& sim = useScene(kBackgroundEditor);
  ASSERT_TRUE(workspace().activateApplication(10, false));
  ASSERT_TRUE(skyClick(10, 501, 1, 150, 80, kBounds));
  EXPECT_TRUE(sim.postedRecords().empty());
  expectSequence(sim.postedEvents(), kSingle, {150, 80}, {50, 30});
}

TEST(SkyClick, AnActivateRecordTheWindowServerRefusesIsNeitherWaitedForNorUndone) {
  auto& sim = useScene(R"({"system": {"os": "26.0"},
    "apps": [{"pid": 10, "name": "Editor", "refusedRecords": [13]}, {"pid": 20, "name": "Other", "active": true}]})");
  ASSERT_TRUE(skyClick(10, 501, 1, 150, 80, kBounds));
  EXPECT_TRUE(sim.postedRecords().empty());
  expectSequence(sim.postedEvents(), kSingle, {150, 80}, {50, 30});
}

TEST(SkyClick, DeclinedClicksSendNothing) {
  struct Case {
    const char* name;
    int count;
    double x, y;
    std::uint32_t window;
    pid_t pid;
  };
  const Case cases[] = {
      {"triple click", 3, 150, 80, 501, 10},
      {"no click", 0, 150, 80, 501, 10},
      {"left of the window", 1, 99.5, 80, 501, 10},
      {"above the window", 1, 150, 49.5, 501, 10},
      {"on the right edge", 1, 500, 80, 501, 10},
      {"on the bottom edge", 1, 150, 350, 501, 10},
      {"no window number", 1, 150, 80, 0, 10},
      {"a process the window server does not know", 1, 150, 80, 501, 2000000000},
  };
  for (const Case& c : cases) {
    auto& sim = useScene(kBackgroundEditor);
    EXPECT_FALSE(skyClick(c.pid, c.window, c.count, c.x, c.y, kBounds)) << c.name;
    EXPECT_TRUE(sim.postedEvents().empty()) << c.name;
    EXPECT_TRUE(sim.postedRecords().empty()) << c.name;
  }
}

}  // namespace
}  // namespace orvel::test
