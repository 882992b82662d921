// The simulated window server's record of posted events stays bounded in a long run.
#include <gtest/gtest.h>

#include "platform/events.h"
#include "support/sim_fixture.h"

namespace orvel::test {
namespace {

TEST(SimEvents, TheRecordKeepsOnlyTheLatestEvents) {
  auto& sim = useScene("{}");
  const std::size_t limit = sim::SimPlatform::kPostedEventLimit;
  // The pid tells the events apart; the first five must fall out of the record.
  for (std::size_t i = 0; i < limit + 5; ++i) events().cgEventPostToPid(static_cast<pid_t>(i), InputEvent{});
  auto posted = sim.postedEvents();
  ASSERT_EQ(posted.size(), limit);
  EXPECT_EQ(posted.front().pid, 5);
  EXPECT_EQ(posted.back().pid, static_cast<pid_t>(limit + 4));

  auto taken = sim.takePostedEvents();
  EXPECT_EQ(taken.size(), limit);
  EXPECT_TRUE(sim.postedEvents().empty());
  events().cgEventPost(InputEvent{});
  EXPECT_EQ(sim.postedEvents().size(), 1u);
}

}  // namespace
}  // namespace orvel::test
