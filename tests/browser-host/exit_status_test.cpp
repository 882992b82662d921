// When and how the host ends: the browser going away exits 0, a browser
// stream that is out of step exits 1, a missing argument exits 2.

#include <gtest/gtest.h>

#include "support/frames.h"
#include "support/host_harness.h"

namespace orvel::browser_host::testing {
namespace {

TEST(CommandLine, FewerThanTwoArgumentsExitTwoWithoutDoingAnything) {
  HostHarness harness;
  for (const auto& arguments : {std::vector<std::string>{}, {harness.socket_path}}) {
    SCOPED_TRACE(arguments.size());
    ChildProcess host(kHostBinary, arguments);
    EXPECT_EQ(host.wait(), 2);
    EXPECT_EQ(read_to_end(host.outputFd()), "");
  }
  EXPECT_FALSE(harness.app.connection_waiting(0ms));
}

TEST(CommandLine, ArgumentsAfterTheSecondAreIgnored) {
  HostHarness harness;
  harness.start_host_with_extra_arguments({"chrome-extension://abcdefghijklmnopabcdefghijklmnop/"});
  EXPECT_TRUE(harness.expect_connection());
}

// A host in each of the states the browser may leave it in.
struct BrowserLeaves {
  const char* name;
  bool app_running;
  std::string last_bytes_sent;
};

class EndOfInput : public ::testing::TestWithParam<BrowserLeaves> {};

TEST_P(EndOfInput, ExitsZero) {
  HostHarness harness;
  if (!GetParam().app_running) harness.app.stop();
  harness.start_host();
  if (GetParam().app_running) {
    ASSERT_TRUE(harness.expect_connection());
  }
  ASSERT_TRUE(write_all(harness.browser_in(), GetParam().last_bytes_sent));
  harness.host->closeInput();
  EXPECT_EQ(harness.host->wait(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Browser, EndOfInput,
    ::testing::Values(BrowserLeaves{"WhileConnected", true, ""},
                      BrowserLeaves{"WhileWaitingToReconnect", false, ""},
                      BrowserLeaves{"HalfwayThroughAFrame", true, frame("cut short").substr(0, 7)}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// What the host is about to tell the browser when it finds nobody reading.
enum class LastWords { connected_status, relayed_frame, disconnected_status };

class UnreadOutput : public ::testing::TestWithParam<LastWords> {};

TEST_P(UnreadOutput, ExitsZero) {
  HostHarness harness;
  UniqueFd app;
  if (GetParam() == LastWords::connected_status) {
    ChildOptions nobody_reads;
    nobody_reads.outputUnread = true;
    harness.start_host(nobody_reads);
    // Held open: closing it at once could fail the auth write instead.
    app = harness.app.accept();
    EXPECT_TRUE(app);
  } else {
    harness.start_host();
    app = harness.expect_connection();
    ASSERT_TRUE(app);
    harness.host->closeOutput();
    if (GetParam() == LastWords::relayed_frame) {
      ASSERT_TRUE(send_all(app.get(), frame("for nobody")));
    } else {
      app.reset();
    }
  }
  EXPECT_EQ(harness.host->wait(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Browser, UnreadOutput,
    ::testing::Values(LastWords::connected_status, LastWords::relayed_frame, LastWords::disconnected_status),
    [](const auto& param_info) {
      switch (param_info.param) {
        case LastWords::connected_status: return "OnConnectedStatus";
        case LastWords::relayed_frame: return "OnRelayedFrame";
        case LastWords::disconnected_status: return "OnDisconnectedStatus";
      }
      return "";
    });

class BrowserFrameOverTheLimit : public ::testing::TestWithParam<bool> {};

// Only the length is sent: the host must not wait for a payload it refuses.
TEST_P(BrowserFrameOverTheLimit, ExitsOneAfterPassingOnTheFramesBeforeIt) {
  const bool connected = GetParam();
  HostHarness harness;
  if (!connected) harness.app.stop();
  harness.start_host();
  UniqueFd app;
  if (connected) {
    app = harness.expect_connection();
    ASSERT_TRUE(app);
  }
  ASSERT_TRUE(write_all(harness.browser_in(), frame("in time") + frame_header(kMaxPayload + 1)));
  if (connected) {
    EXPECT_EQ(read_frame(app.get()), "in time");
  }
  EXPECT_EQ(harness.host->wait(), 1);
}

INSTANTIATE_TEST_SUITE_P(Browser, BrowserFrameOverTheLimit, ::testing::Bool(),
                         [](const auto& param_info) { return param_info.param ? "WhileConnected" : "WhileDisconnected"; });

}  // namespace
}  // namespace orvel::browser_host::testing
