// The process state: each part is made once, on first use, even when several threads ask for it at
// once; a part may ask for another while it is being made; a new state has new parts.
#include "platform/process_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace orvel::test {
namespace {

std::atomic<int> gMade{0};

struct Counted {
  int number;
  Counted() : number(++gMade) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // long enough for the others to ask
  }
};

TEST(ProcessState, APartIsMadeOnceEvenWhenThreadsAskAtOnceAndANewStateHasItsOwn) {
  gMade = 0;
  ProcessState state;
  std::vector<Counted*> seen(8);
  std::vector<std::thread> askers;
  for (std::size_t i = 0; i < seen.size(); ++i) askers.emplace_back([&, i] { seen[i] = &state.part<Counted>(); });
  for (auto& asker : askers) asker.join();
  for (Counted* part : seen) EXPECT_EQ(part, seen[0]);
  EXPECT_EQ(gMade, 1);
  EXPECT_EQ(state.part<Counted>().number, 1);

  ProcessState fresh;
  EXPECT_EQ(fresh.part<Counted>().number, 2);
  EXPECT_EQ(state.part<Counted>().number, 1);
}

struct Inner {
  int value = 7;
};
struct Outer {
  int value = processState().part<Inner>().value + 1;  // made while Outer is being made
};

TEST(ProcessState, APartMayAskForAnotherWhileItIsMade) {
  installProcessState(std::make_unique<ProcessState>());
  EXPECT_EQ(processState().part<Outer>().value, 8);
}

}  // namespace
}  // namespace orvel::test
