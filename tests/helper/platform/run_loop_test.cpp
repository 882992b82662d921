// A thread's run loop: tasks from other threads run on the loop's own thread, sources keep it
// waiting, and it finishes at once when there is nothing left to wait for.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/run_loop.h"

namespace orvel::test {
namespace {

TEST(RunLoop, ATaskPostedFromAnotherThreadRunsOnTheLoopsThread) {
  auto loop = RunLoop::current();
  loop->attachSource();
  std::thread::id ranOn;
  std::thread poster([loop, &ranOn] { loop->post([&ranOn] { ranOn = std::this_thread::get_id(); }); });
  EXPECT_EQ(loop->runFor(5), RunLoop::RunResult::HandledSource);
  poster.join();
  loop->detachSource();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(RunLoop, WhatKeepsTheLoopWaiting) {
  // Each case: what the loop has when it runs, and whether it should wait (time out) or finish.
  struct Case {
    const char* name;
    int sources;
    bool timer;
    RunLoop::RunResult expected;
  };
  const Case cases[] = {
      {"nothing", 0, false, RunLoop::RunResult::Finished},
      {"an attached source", 1, false, RunLoop::RunResult::TimedOut},
      {"a source attached twice and detached once", 2, false, RunLoop::RunResult::TimedOut},
      {"a timer far off", 0, true, RunLoop::RunResult::TimedOut},
  };
  for (const Case& c : cases) {
    std::thread([&c] {
      auto loop = RunLoop::current();
      for (int i = 0; i < c.sources; ++i) loop->attachSource();
      if (c.sources == 2) loop->detachSource();
      RunLoop::TimerId timer = c.timer ? loop->addTimer(60, 0, [] {}) : 0;
      EXPECT_EQ(loop->runFor(0.05), c.expected) << c.name;
      if (timer) loop->cancelTimer(timer);
      // Once everything is taken away the loop has nothing to wait for.
      for (int i = 0; i < c.sources; ++i) loop->detachSource();
      EXPECT_EQ(loop->runFor(5), RunLoop::RunResult::Finished) << c.name;
    }).join();
  }
}

TEST(RunLoop, ATaskThatDropsTheLastHolderOfASourceDoesNotHangTheLoop) {
  // The source detaches itself when destroyed, which happens as the task that held it goes away.
  std::thread([] {
    auto loop = RunLoop::current();
    loop->attachSource();
    auto detacher = std::shared_ptr<int>(new int(0), [loop](int* p) {
      loop->detachSource();
      delete p;
    });
    loop->post([held = std::move(detacher)] {});
    EXPECT_EQ(loop->runFor(5), RunLoop::RunResult::HandledSource);
    EXPECT_EQ(loop->runFor(5), RunLoop::RunResult::Finished);
  }).join();
}

TEST(RunLoop, ARepeatingTimerFiresUntilCancelled) {
  std::thread([] {
    auto loop = RunLoop::current();
    std::atomic<int> fired{0};
    RunLoop::TimerId id = loop->addTimer(0, 0.001, [&fired] { ++fired; });
    for (int i = 0; i < 3; ++i) EXPECT_EQ(loop->runFor(5), RunLoop::RunResult::HandledSource);
    EXPECT_GE(fired.load(), 3);
    loop->cancelTimer(id);
    EXPECT_EQ(loop->runFor(5), RunLoop::RunResult::Finished);
  }).join();
}

TEST(RunLoop, DetachingTheLastSourceFromAnotherThreadEndsTheWait) {
  std::thread([] {
    auto loop = RunLoop::current();
    loop->attachSource();
    std::thread detacher([loop] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      loop->detachSource();
    });
    // Without a wake-up the loop would sleep out the whole minute before it noticed.
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(loop->runFor(60), RunLoop::RunResult::Finished);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    detacher.join();
  }).join();
}

}  // namespace
}  // namespace orvel::test
