// Giving the keyboard focus back after a step: only to another application that had it, only when
// the acted-on application took it, and never after the user touched anything.
#include "verify/front.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "act/targeting.h"
#include "input/event_route.h"
#include "platform/workspace.h"
#include "support/sim_fixture.h"
#include "verify/watch_scene.h"

namespace orvel::test {
namespace {

// Mail (20) had the focus before the step; the step brought the editor (10) forward. Viewer (30)
// is a third application.
constexpr const char* kDesk = R"({"apps": [
  {"pid": 10, "name": "Editor", "active": true},
  {"pid": 20, "name": "Mail"},
  {"pid": 30, "name": "Viewer"},
  {"pid": 40, "name": "Gone", "terminated": true},
  {"pid": 50, "name": "Orvel", "bundleId": "ai.orvel.desktop"}
]})";

ActContext actingOn(pid_t pid) {
  ActContext ctx;
  ctx.app.pid = pid;
  return ctx;
}

TEST(Front, BeginNotesTheFocusedApplicationAndTheTime) {
  useScene(kDesk);
  FrontMark mark = frontBegin();
  EXPECT_EQ(mark.pid, 10);
  EXPECT_GT(mark.time, 0);
}

TEST(Front, GivesTheFocusBackWhenTheActedOnApplicationTookIt) {
  useScene(kDesk);
  FrontMark mark{20, 0};
  mark.time = frontBegin().time;
  EXPECT_TRUE(frontEnd(actingOn(10), mark));
  EXPECT_EQ(focusedAppPid(), 20);

  // Events that went to the process under a point count as the acted-on application.
  useScene(kDesk);
  ActContext ctx = actingOn(30);
  ctx.pointPid = 10;
  EXPECT_TRUE(frontEnd(ctx, FrontMark{20, frontBegin().time}));
  EXPECT_EQ(focusedAppPid(), 20);
}

TEST(Front, RefusesAndActivatesNothing) {
  struct Case {
    const char* what;
    pid_t p;
    ActContext ctx;
    std::function<void(sim::SimPlatform&)> meanwhile;
  };
  auto nothing = [](sim::SimPlatform&) {};
  const Case cases[] = {
      {"no application before", 0, actingOn(10), nothing},
      {"p is the acted-on application", 10, actingOn(10), nothing},
      {"the acted-on application does not have the focus", 20, actingOn(30), nothing},
      {"the user typed during the step", 20, actingOn(10),
       [](sim::SimPlatform& sim) {
         pauseMs(20);
         control(sim, R"({"cmd":"user","input":"keyboard"})");
         pauseMs(20);
       }},
      {"the user moved the pointer during the step", 20, actingOn(10),
       [](sim::SimPlatform& sim) {
         pauseMs(20);
         control(sim, R"({"cmd":"user","input":"pointer","to":[5,5]})");
         pauseMs(20);
       }},
      {"p has ended", 40, actingOn(10), nothing},
      {"p is Orvel itself", 50, actingOn(10), nothing},
      {"p is not running", 60, actingOn(10), nothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto& sim = useScene(kDesk);
    FrontMark mark{c.p, frontBegin().time};
    c.meanwhile(sim);
    EXPECT_FALSE(frontEnd(c.ctx, mark));
    EXPECT_EQ(focusedAppPid(), 10);
    EXPECT_EQ(workspace().frontmostApplication()->pid, 10);
  }
}

TEST(Front, InputBeforeTheStepDoesNotKeepTheFocusAway) {
  auto& sim = useScene(kDesk);
  control(sim, R"({"cmd":"user","input":"keyboard"})");
  pauseMs(50);
  FrontMark mark{20, frontBegin().time};
  pauseMs(20);
  EXPECT_TRUE(frontEnd(actingOn(10), mark));
  EXPECT_EQ(focusedAppPid(), 20);
}

}  // namespace
}  // namespace orvel::test
