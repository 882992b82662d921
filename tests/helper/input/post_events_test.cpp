// Synthetic keys, text, clicks, scrolls and drags as the simulated window server receives them.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include "input/event_route.h"
#include "input/post_keys.h"
#include "input/post_mouse.h"
#include "job/exit_hold.h"
#include "platform/clocks.h"
#include "input/running_job.h"
#include "service/job_control.h"
#include "support/sim_fixture.h"

namespace orvel::test {
namespace {

using Route = sim::PostedEvent::Route;

std::optional<std::int64_t> field(const InputEvent& event, int number) {
  for (auto& [n, value] : event.fields) {
    if (n == number) return value;
  }
  return std::nullopt;
}

std::vector<EventType> typesOf(const std::vector<sim::PostedEvent>& posted) {
  std::vector<EventType> types;
  for (auto& p : posted) types.push_back(p.event.type);
  return types;
}

double msBetween(const sim::PostedEvent& a, const sim::PostedEvent& b) { return (b.time - a.time) * 1000; }

constexpr InputTarget kToApp{10, false};
constexpr InputTarget kGlobal{10, true};

TEST(PostText, ChunksOfTwentyUnitsNeverSplitASurrogatePair) {
  struct Case {
    const char* name;
    std::u16string text;
    std::vector<std::size_t> chunks;
  };
  std::u16string plain45(45, u'x');
  std::u16string pairAt20 = std::u16string(19, u'x') + u"\U0001F600" + std::u16string(24, u'y');  // units 20-21
  std::u16string pairAtEnd = std::u16string(18, u'x') + u"\U0001F600";  // 20 units: the last chunk may end on a pair
  const Case cases[] = {
      {"45 plain units", plain45, {20, 20, 5}},
      {"unit 20 is a high surrogate", pairAt20, {19, 20, 6}},
      {"a pair ends the text", pairAtEnd, {20}},
      {"empty", u"", {}},
  };
  for (const Case& c : cases) {
    auto& sim = useScene("{}");
    postText(kToApp, c.text);
    auto posted = sim.postedEvents();
    ASSERT_EQ(posted.size(), c.chunks.size() * 2) << c.name;
    std::u16string joined;
    for (std::size_t i = 0; i < c.chunks.size(); ++i) {
      const InputEvent& down = posted[2 * i].event;
      const InputEvent& up = posted[2 * i + 1].event;
      EXPECT_EQ(down.type, EventType::KeyDown) << c.name;
      EXPECT_EQ(up.type, EventType::KeyUp) << c.name;
      EXPECT_EQ(down.unicode.size(), c.chunks[i]) << c.name << " chunk " << i;
      EXPECT_EQ(up.unicode, down.unicode) << c.name;
      EXPECT_EQ(down.keyCode, 0) << c.name;
      EXPECT_EQ(down.flags, 0u) << c.name;
      if (i > 0) {
        EXPECT_GE(msBetween(posted[2 * i - 1], posted[2 * i]), 10) << c.name;
      }
      joined += down.unicode;
    }
    EXPECT_EQ(joined, c.text) << c.name;
  }
}

TEST(PostKey, DownAndUpCarryTheFlagsEightMillisecondsApart) {
  auto& sim = useScene("{}");
  postKey(kToApp, 1, 0x120000);
  auto posted = sim.postedEvents();
  ASSERT_EQ(typesOf(posted), (std::vector<EventType>{EventType::KeyDown, EventType::KeyUp}));
  for (auto& p : posted) {
    EXPECT_EQ(p.event.keyCode, 1);
    EXPECT_EQ(p.event.flags, 0x120000u);
    EXPECT_EQ(p.event.source, EventSourceState::Private);
  }
  EXPECT_GE(msBetween(posted[0], posted[1]), 8);
}

TEST(PostEvents, ProcessDirectedEventsTakeTheWindowServersRouteWhenItExists) {
  struct Case {
    const char* scene;
    Route route;
  };
  const Case cases[] = {
      {"{}", Route::SkyLightToPid},
      {R"({"system": {"libraries": {}}})", Route::ToPid},
      {R"({"system": {"libraries": {"/System/Library/PrivateFrameworks/SkyLight.framework/SkyLight": []}}})",
       Route::ToPid},
  };
  for (const Case& c : cases) {
    auto& sim = useScene(c.scene);
    double ownBefore = lastOwnEvent();
    postKey(kToApp, 9, 0);
    for (auto& p : sim.postedEvents()) {
      EXPECT_EQ(p.route, c.route) << c.scene;
      EXPECT_EQ(p.pid, 10) << c.scene;
    }
    EXPECT_EQ(lastOwnEvent(), ownBefore) << c.scene;
  }
}

TEST(PostClick, ClickStatesAndTheRhythmOfEachClick) {
  struct Case {
    int button;
    int count;
    std::vector<EventType> types;
  };
  const auto ld = EventType::LeftMouseDown, lu = EventType::LeftMouseUp;
  const auto rd = EventType::RightMouseDown, ru = EventType::RightMouseUp;
  const Case cases[] = {
      {0, 0, {ld, lu}},
      {0, 1, {ld, lu}},
      {0, 2, {ld, lu, ld, lu}},
      {0, 3, {ld, lu, ld, lu, ld, lu}},
      {1, 1, {rd, ru}},
  };
  useScene("{}");  // the job reads the installed desktop's clock
  RunningJob job;
  for (const Case& c : cases) {
    auto& sim = useScene("{}");
    postClick(kToApp, 0, c.button, c.count, {300, 200});
    auto posted = sim.postedEvents();
    ASSERT_EQ(typesOf(posted), c.types) << c.count;
    for (std::size_t i = 0; i < posted.size(); ++i) {
      EXPECT_EQ(field(posted[i].event, kEventFieldClickState), static_cast<std::int64_t>(i / 2 + 1));
      EXPECT_EQ(posted[i].event.location, (Point{300, 200}));
      EXPECT_FALSE(field(posted[i].event, kEventFieldWindowUnderPointer));  // window 0: no window fields
      if (i > 0) {
        EXPECT_GE(msBetween(posted[i - 1], posted[i]), i % 2 ? 30 : 60) << "event " << i;
      }
    }
  }
}

TEST(PostClick, AProcessDirectedClickNeitherMovesThePointerNorCountsAsOwnInput) {
  auto& sim = useScene("{}");
  RunningJob job;
  double ownBefore = lastOwnEvent();
  postClick(kToApp, 77, 0, 1, {300, 200});
  auto posted = sim.postedEvents();
  ASSERT_EQ(typesOf(posted), (std::vector<EventType>{EventType::LeftMouseDown, EventType::LeftMouseUp}));
  for (auto& p : posted) {
    EXPECT_EQ(field(p.event, kEventFieldWindowUnderPointer), 77);
    EXPECT_EQ(field(p.event, kEventFieldWindowThatCanHandle), 77);
  }
  EXPECT_EQ(lastOwnEvent(), ownBefore);
  EXPECT_EQ(pointerLocation(), (Point{200, 200}));  // where the scene put it
}

TEST(PostClick, AGlobalClickMovesThePointerFirstAndCountsAsOwnInput) {
  auto& sim = useScene("{}");
  RunningJob job;
  Point saved = pointerLocation();
  double before = clocks().absoluteTime();
  postClick(kGlobal, 77, 0, 1, {300, 200});
  auto posted = sim.postedEvents();
  ASSERT_EQ(typesOf(posted), (std::vector<EventType>{EventType::MouseMoved, EventType::LeftMouseDown,
                                                     EventType::LeftMouseUp}));
  EXPECT_FALSE(field(posted[0].event, kEventFieldClickState));
  EXPECT_EQ(field(posted[0].event, kEventFieldWindowUnderPointer), 77);
  for (auto& p : posted) {
    EXPECT_EQ(p.route, Route::HIDTap);
    EXPECT_EQ(p.event.source, EventSourceState::HIDSystem);
  }
  EXPECT_EQ(pointerLocation(), (Point{300, 200}));
  EXPECT_GE(lastOwnEvent(), before);
  restorePointer(saved);
  EXPECT_EQ(pointerLocation(), saved);
}

TEST(PostScroll, DirectionsAndAmounts) {
  struct Case {
    const char* direction;
    int amount;
    int vertical, horizontal;
    std::size_t events;
  };
  const Case cases[] = {
      {"up", 1, 1, 0, 1},   {"down", 2, -1, 0, 2},    {"left", 1, 0, 1, 1},
      {"right", 3, 0, -1, 3}, {"sideways", 1, -1, 0, 1}, {"up", 0, 1, 0, 1}, {"up", -5, 1, 0, 1},
  };
  useScene("{}");  // the job reads the installed desktop's clock
  RunningJob job;
  for (const Case& c : cases) {
    auto& sim = useScene("{}");
    postScroll(kToApp, 5, c.direction, c.amount, {40, 50});
    auto posted = sim.postedEvents();
    ASSERT_EQ(posted.size(), c.events) << c.direction << " " << c.amount;
    for (std::size_t i = 0; i < posted.size(); ++i) {
      EXPECT_EQ(posted[i].event.type, EventType::ScrollWheel);
      EXPECT_EQ(posted[i].event.scrollVertical, c.vertical) << c.direction;
      EXPECT_EQ(posted[i].event.scrollHorizontal, c.horizontal) << c.direction;
      EXPECT_EQ(posted[i].event.location, (Point{40, 50}));
      if (i > 0) {
        EXPECT_GE(msBetween(posted[i - 1], posted[i]), 15);
      }
    }
  }
}

TEST(PostScroll, AGlobalScrollMovesThePointerThereFirst) {
  auto& sim = useScene("{}");
  RunningJob job;
  postScroll(kGlobal, 5, "down", 1, {40, 50});
  auto posted = sim.postedEvents();
  ASSERT_EQ(typesOf(posted), (std::vector<EventType>{EventType::MouseMoved, EventType::ScrollWheel}));
  EXPECT_EQ(field(posted[0].event, kEventFieldWindowUnderPointer), 5);
  EXPECT_EQ(posted[0].event.location, (Point{40, 50}));
}

TEST(PostClick, ACancelBeforeTheFirstPressSendsNothing) {
  for (InputTarget target : {kToApp, kGlobal}) {
    auto& sim = useScene("{}");
    RunningJob job(7);
    cancelJob(7);
    postClick(target, 0, 0, 2, {300, 200});
    EXPECT_TRUE(sim.postedEvents().empty()) << (target.global ? "global" : "to the app")
                                            << ": not even the pointer's move";
  }
}

TEST(PostClick, ACancelBetweenThePressesStillSendsTheWholeDoubleClick) {
  const auto ld = EventType::LeftMouseDown, lu = EventType::LeftMouseUp;
  auto& sim = useScene("{}");
  RunningJob job(8);
  std::thread clicker([] { postClick(kToApp, 0, 0, 2, {300, 200}); });
  // Cancelled as soon as the first press is out, 90 ms before the second one is due.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (sim.postedEvents().empty() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  cancelJob(8);
  clicker.join();
  auto posted = sim.postedEvents();
  ASSERT_EQ(typesOf(posted), (std::vector<EventType>{ld, lu, ld, lu}));
  for (std::size_t i = 0; i < posted.size(); ++i) {
    EXPECT_EQ(field(posted[i].event, kEventFieldClickState), static_cast<std::int64_t>(i / 2 + 1));
  }
}

TEST(PostScroll, HugeAmountsStopAtAnInterrupt) {
  // Cancelled before the call: the first line goes out, nothing after it.
  auto& sim = useScene("{}");
  RunningJob job(7);
  cancelJob(7);
  postScroll(kToApp, 0, "down", 1000000, {1, 1});
  EXPECT_EQ(sim.takePostedEvents().size(), 1u);
}

TEST(PostDrag, TwelveStepsEndingExactlyOnTheEndPoint) {
  auto& sim = useScene("{}");
  const Point from{10.5, 20.25}, to{333.3, 101.7};
  postDrag(from, to);
  auto posted = sim.postedEvents();
  ASSERT_EQ(posted.size(), 15u);
  EXPECT_EQ(posted[0].event.type, EventType::MouseMoved);
  EXPECT_EQ(posted[0].event.location, from);
  EXPECT_EQ(posted[1].event.type, EventType::LeftMouseDown);
  EXPECT_EQ(posted[1].event.location, from);
  for (int k = 1; k <= 12; ++k) {
    const auto& step = posted[1 + k];
    EXPECT_EQ(step.event.type, EventType::LeftMouseDragged);
    EXPECT_NEAR(step.event.location.x, from.x + (to.x - from.x) * k / 12, 1e-9);
    EXPECT_NEAR(step.event.location.y, from.y + (to.y - from.y) * k / 12, 1e-9);
    EXPECT_GE(msBetween(posted[k], step), k == 1 ? 80 : 16);
  }
  EXPECT_EQ(posted[13].event.location, to);  // exactly, not nearly
  EXPECT_EQ(posted[14].event.type, EventType::LeftMouseUp);
  EXPECT_EQ(posted[14].event.location, to);
  EXPECT_GE(msBetween(posted[0], posted[1]), 50);
  EXPECT_GE(msBetween(posted[13], posted[14]), 80);
  for (std::size_t i = 1; i < posted.size(); ++i) EXPECT_EQ(field(posted[i].event, kEventFieldClickState), 1);
  for (auto& p : posted) {
    EXPECT_EQ(p.route, Route::HIDTap);
    EXPECT_FALSE(field(p.event, kEventFieldWindowUnderPointer));
  }
  EXPECT_EQ(pointerLocation(), to);
}

TEST(PostDragDeathTest, AnExitWaitsUntilTheButtonIsReleased) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // In a child process, since a pending exit stays pending. Once the exit's wait returns, the
  // last event is the release, at the point the drag had reached, and no step follows it.
  EXPECT_EXIT(
      {
        auto& sim = useScene("{}");
        std::thread drag([] { postDrag({0, 0}, {120, 0}); });
        auto pressed = [&] {
          for (auto& p : sim.postedEvents()) {
            if (p.event.type == EventType::LeftMouseDown) return true;
          }
          return false;
        };
        while (!pressed()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        waitForExitHolds(std::chrono::seconds(5));
        auto posted = sim.postedEvents();
        bool released = !posted.empty() && posted.back().event.type == EventType::LeftMouseUp &&
                        posted.back().event.location == posted[posted.size() - 2].event.location;
        drag.join();
        bool nothingAfter = sim.postedEvents().size() == posted.size();
        std::_Exit(released && nothingAfter ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace orvel::test
