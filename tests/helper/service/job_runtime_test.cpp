// The job runtime without a serve process: long operations under a cancelled or expired job, and
// deadlines that ignore steps of the wall clock.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "job/after_reply.h"
#include "job/job.h"
#include "platform/sim/control_channel.h"
#include "service/job_control.h"
#include "service/request.h"
#include "support/sim_fixture.h"

namespace orvel::test {
namespace {

constexpr const char* kScene = R"({"system": {"os": "14.5"}})";

// A long operation as every command runs one: units of work with a jobInterrupt test before each.
struct Outcome {
  int unitsDone = 0;
  std::optional<std::string> stoppedWith;
};
Outcome longOperation(int units) {
  Outcome outcome;
  for (int i = 0; i < units; ++i) {
    if ((outcome.stoppedWith = jobInterrupt())) return outcome;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
    ++outcome.unitsDone;
  }
  return outcome;
}

TEST(JobRuntime, ALongOperationStopsAtItsFirstTestWhenTheJobIsCancelledOrExpired) {
  struct Case {
    const char* name;
    bool cancelled;
    double budgetSeconds;
    std::optional<std::string> word;
  };
  const Case cases[] = {
      {"cancelled", true, 60, "cancelled"},
      {"past its deadline", false, -1, "timeout"},
      {"both: cancellation wins", true, -1, "cancelled"},
      {"neither", false, 60, std::nullopt},
  };
  useScene(kScene);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.cancelled) cancelJob(41.0);
    beginJob(41, c.budgetSeconds);
    EXPECT_EQ(currentId(), 41);
    Outcome outcome = longOperation(200);
    endJob(41);
    EXPECT_EQ(outcome.stoppedWith, c.word);
    EXPECT_EQ(outcome.unitsDone, c.word ? 0 : 200);
    EXPECT_EQ(currentId(), -1);
  }
}

TEST(JobRuntime, ACancellationIsForgottenWhenItsJobEndsAndNeverHitsAnotherId) {
  useScene(kScene);
  cancelJob(7);
  beginJob(8, 60);
  EXPECT_EQ(jobInterrupt(), std::nullopt);
  endJob(8);
  beginJob(7.0, 60);
  EXPECT_EQ(jobInterrupt(), "cancelled");
  endJob(7.0);
  beginJob(7, 60);
  EXPECT_EQ(jobInterrupt(), std::nullopt);
  endJob(7);
}

TEST(JobRuntime, TheIdIsTruncatedTowardZero) {
  useScene(kScene);
  for (auto [id, truncated] : {std::pair{-7.9, -7LL}, {12.99, 12LL}, {0.5, 0LL}}) {
    beginJob(id, 60);
    EXPECT_EQ(currentId(), truncated) << id;
    endJob(id);
  }
}

double stepWallClock(sim::SimPlatform& sim, double offsetSeconds) {
  std::string command = R"({"cmd":"system","set":{"wallClockOffset":)" + std::to_string(offsetSeconds) + "}}";
  EXPECT_EQ(sim::controlCommand(sim, command), R"({"ok":true})");
  return sim.absoluteTime();
}

TEST(JobRuntime, AWallClockStepForwardDoesNotTimeACommandOut) {
  auto& sim = useScene(kScene);
  beginJob(1, 60);
  double before = sim.absoluteTime();
  double after = stepWallClock(sim, 3600);
  ASSERT_GT(after - before, 3599) << "the simulated wall clock did not move";
  EXPECT_EQ(jobInterrupt(), std::nullopt);
  EXPECT_GT(jobSecondsLeft(), 59);
  EXPECT_LE(jobSecondsLeft(), 60);
  endJob(1);
}

TEST(JobRuntime, AWallClockStepBackDoesNotStretchACommand) {
  auto& sim = useScene(kScene);
  beginJob(2, 0.2);
  double before = sim.absoluteTime();
  double after = stepWallClock(sim, -3600);
  ASSERT_LT(after - before, -3599) << "the simulated wall clock did not move";
  EXPECT_LE(jobSecondsLeft(), 0.2);
  std::optional<std::string> word;
  // Generous bound: a deadline stretched by the step would take an hour.
  for (int i = 0; i < 1000 && !word; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    word = jobInterrupt();
  }
  EXPECT_EQ(word, "timeout");
  EXPECT_LT(jobSecondsLeft(), 0);
  endJob(2);
}

// Work left for after the reply runs once the reply is out, never when the command goes
// unanswered, and at once where nobody waits for a reply.
TEST(AfterReply, WorkRunsOnlyOnceTheReplyIsOut) {
  std::vector<std::string> ran;
  afterReply([&] { ran.push_back("no wait"); });
  EXPECT_EQ(ran, std::vector<std::string>{"no wait"});
  ran.clear();
  {
    ReplyWait unanswered;
    afterReply([&] { ran.push_back("unanswered"); });
  }
  EXPECT_TRUE(ran.empty()) << "a command whose reply never went out leaves nothing behind";
  {
    ReplyWait reply;
    afterReply([&] { ran.push_back("first"); });
    afterReply([&] { ran.push_back("second"); });
    EXPECT_TRUE(ran.empty()) << "nothing runs before the reply is out";
    reply.answered();
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
    afterReply([&] { ran.push_back("after"); });
    EXPECT_EQ(ran.back(), "after");
  }
  // Another thread has no wait open: its work is its own and runs at once.
  ReplyWait reply;
  bool ranThere = false;
  std::thread([&] { afterReply([&] { ranThere = true; }); }).join();
  EXPECT_TRUE(ranThere);
}

TEST(RequestText, NestingCountsBracketsOutsideStringsOnly) {
  struct Case {
    std::string text;
    int limit;
    bool deeper;
  };
  const Case cases[] = {
      {"[[[]]]", 3, false},
      {"[[[[]]]]", 3, true},
      {R"({"a":"[[[[[["})", 1, false},
      {R"({"a":"\"[[[["})", 1, false},
      {R"({"a":"\\","b":[[[]]]})", 3, true},
      {R"([[],[],[[]]])", 3, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nestedDeeperThan(c.text.data(), c.text.size(), c.limit), c.deeper) << c.text;
  }
}

}  // namespace
}  // namespace orvel::test
