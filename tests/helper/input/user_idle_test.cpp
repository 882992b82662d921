// Holding off while a person uses the keyboard or pointer.
#include "input/user_idle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "input/event_route.h"
#include "input/post_keys.h"
#include "platform/clocks.h"
#include "input/running_job.h"
#include "service/job_control.h"
#include "support/sim_fixture.h"

namespace orvel::test {
namespace {

// The user's last input `secondsAgo`, or the user keeps going for `busyFor` seconds from now.
void userInput(sim::SimPlatform& sim, double secondsAgo, double busyFor = 0) {
  // The helper's own events of an earlier test would pass for this input if they were as young.
  double apart = std::min(secondsAgo, 1.0) + 0.2;
  while (clocks().absoluteTime() - lastOwnEvent() < apart) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  double now = clocks().absoluteTime();
  sim.withDesktop([&](sim::Desktop& d) {
    d.system.lastInputTime = now - secondsAgo;
    d.system.userBusyUntil = busyFor > 0 ? now + busyFor : 0;
  });
}

TEST(WaitForIdleUser, AnswersAtItsFirstCheckWhenTheJobHasUnderHalfASecondLeft) {
  // With 0.4 s left the deadline has passed before the first check, so the first check decides.
  struct Case {
    const char* name;
    double userSecondsAgo;  // < 0: the last input is the helper's own key
    std::optional<std::string> reason;
  };
  const Case cases[] = {
      {"the helper's own key just now", -1, std::nullopt},
      {"the user 0.2 s ago", 0.2, "user-active"},
      {"the user 1 s ago", 1.0, std::nullopt},
      {"the user 30 s ago", 30, std::nullopt},
  };
  for (const Case& c : cases) {
    auto& sim = useScene("{}");
    if (c.userSecondsAgo < 0) {
      postKey({10, true}, 1, 0);
    } else {
      userInput(sim, c.userSecondsAgo);
    }
    RunningJob job(1, 0.4);
    EXPECT_EQ(waitForIdleUser(15.0), c.reason) << c.name;
  }
}

TEST(WaitForIdleUser, WaitsWhileTheUserKeepsTypingAndReturnsOnceTheyStop) {
  auto& sim = useScene("{}");
  RunningJob job(1, 60);
  userInput(sim, 0, 0.6);
  double start = clocks().absoluteTime();
  EXPECT_EQ(waitForIdleUser(15.0), std::nullopt);
  // Idle means a whole second without input after the user stopped.
  EXPECT_GE(clocks().absoluteTime() - start, 1.5);
}

TEST(WaitForIdleUser, GivesUpAfterTheLongestWait) {
  auto& sim = useScene("{}");
  RunningJob job(1, 60);
  userInput(sim, 0, 30);
  EXPECT_EQ(waitForIdleUser(0.3), "user-active");
}

TEST(WaitForIdleUser, StopsOnACancel) {
  auto& sim = useScene("{}");
  {
    RunningJob job(4, 60);
    cancelJob(4);
    EXPECT_EQ(waitForIdleUser(15.0), "cancelled");  // before any check
  }
  RunningJob job(5, 60);
  userInput(sim, 0, 30);
  std::thread canceller([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    cancelJob(5);
  });
  EXPECT_EQ(waitForIdleUser(15.0), "cancelled");
  canceller.join();
}

TEST(UserInputWithin, CountsOnlyTheUsersInput) {
  auto& sim = useScene("{}");
  userInput(sim, 0.2);
  EXPECT_TRUE(userInputWithin(0.5));
  EXPECT_FALSE(userInputWithin(0.1));
  postKey({10, true}, 1, 0);  // the helper's own input is newer
  EXPECT_FALSE(userInputWithin(0.5));
}

TEST(UserBusyError, CodesAndMessages) {
  ErrorValue busy = userBusyError("user-active", "The user is typing in that field; try again when they pause");
  EXPECT_EQ(busy.code, "user-active");
  EXPECT_EQ(busy.message, "The user is typing in that field; try again when they pause");
  for (const char* word : {"cancelled", "timeout"}) {
    ErrorValue stopped = userBusyError(word, "ignored");
    EXPECT_EQ(stopped.code, word);
    EXPECT_EQ(stopped.message, "stopped while waiting for the user to pause; nothing was sent");
  }
}

}  // namespace
}  // namespace orvel::test
