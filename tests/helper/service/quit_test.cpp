/*
 * Runs toolQuit against a simulated desktop with two copies of one app and one other app, and
 * checks that only the matching copies are asked to quit and end up terminated.
 */
#include <gtest/gtest.h>

#include "service/cli.h"
#include "support/sim_fixture.h"

namespace orvel::test {
namespace {

TEST(Quit, AsksEveryCopyOfTheAppAndOnlyThose) {
  auto& sim = useScene(R"({
    "apps": [{"pid": 7, "bundleId": "com.example.viewer"}, {"pid": 8, "bundleId": "com.example.other"},
             {"pid": 9, "bundleId": "com.example.viewer"}],
    "windows": [{"number": 1, "owner": 7, "bounds": [0, 0, 100, 100]}]
  })");
  // The bundle id matches pids 7 and 9; they are asked in pid order, and the one window, owned by
  // 7, leaves the desktop with its app.
  EXPECT_EQ(toolQuit({"com.example.viewer"}), 0);
  sim.withDesktop([](sim::Desktop& d) {
    EXPECT_EQ(d.quitRequests, (std::vector<pid_t>{7, 9}));
    EXPECT_TRUE(d.app(7)->info.terminated);
    EXPECT_FALSE(d.app(8)->info.terminated);
    EXPECT_TRUE(d.windows.empty());
  });
}

}  // namespace
}  // namespace orvel::test
