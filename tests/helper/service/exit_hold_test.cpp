// The exit and the work it waits for: it waits for every hold taken before it began (but those of
// the thread that ends the process), before any other process-end work, and work that asks for a
// hold once it has begun does not start.
#include "job/exit_hold.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "input/paste.h"
#include "input/post_mouse.h"
#include "job/end_process.h"
#include "platform/pasteboard.h"
#include "service/job_control.h"
#include "support/sim_fixture.h"

namespace orvel::test {
namespace {

std::atomic<bool> gExitBegun{false};

// Process-end work that never finishes: the exit stays begun while the test goes on.
void stayInTheExit() {
  gExitBegun = true;
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

TEST(ExitHoldDeathTest, WorkAskedForOnceAnExitBeganDoesNotStart) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* name;
    void (*work)();
  };
  const Case cases[] = {
      {"paste", [] { pasteText({10, false}, "typed", false); }},
      {"drag", [] { postDrag({0, 0}, {120, 0}); }},
  };
  for (const Case& c : cases) {
    // In a child process, since a begun exit stays begun. It ends with 0 when the work sent nothing
    // and left the pasteboard alone.
    EXPECT_EXIT(
        {
          auto& sim = useScene("{}");
          pasteboard().pasteboardClear();
          pasteboard().pasteboardWriteString("mine");
          long before = pasteboard().pasteboardChangeCount();
          beginJob(1, 60);
          runAtProcessEnd(stayInTheExit);
          std::thread([] { endProcess(0); }).detach();
          while (!gExitBegun) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          c.work();
          bool untouched = sim.postedEvents().empty() && pasteboard().pasteboardChangeCount() == before;
          std::_Exit(untouched ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << c.name;
  }
}

TEST(ExitHoldDeathTest, AnExitWaitsForEveryHoldTakenBeforeItBeforeItsOtherWork) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The process's first hold, then work registered at the end: the exit lets the held work finish
  // before that work runs (and before the process goes, or the first line would be missing).
  EXPECT_EXIT(
      {
        std::atomic<bool> held{false};
        std::thread([&held] {
          ExitHold hold;
          held = true;
          std::this_thread::sleep_for(std::chrono::milliseconds(200));
          std::fputs("held work done\n", stderr);
        }).detach();
        while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        runAtProcessEnd([] { std::fputs("end work\n", stderr); });
        endProcess(0);
      },
      ::testing::ExitedWithCode(0), "held work done\nend work");
}

TEST(ExitHoldDeathTest, AnExitFromAThreadThatHoldsWaitsOnlyForTheOthers) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A write that fails in the middle of held work ends the process from that work's own thread:
  // the exit cannot wait for that hold (it would only end once the exit is over), so it waits for
  // the other thread's hold alone, and goes on as soon as that one ends, long before the limit
  // (SIGALRM ends the child if it waits for the limit).
  EXPECT_EXIT(
      {
        std::atomic<bool> held{false};
        std::thread([&held] {
          ExitHold hold;
          held = true;
          std::this_thread::sleep_for(std::chrono::milliseconds(200));
          std::fputs("other held work done\n", stderr);
        }).detach();
        while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ExitHold mine;
        alarm(20);
        waitForExitHolds(std::chrono::seconds(60));
        std::fputs("exit goes on\n", stderr);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "other held work done\nexit goes on");
}

}  // namespace
}  // namespace orvel::test
