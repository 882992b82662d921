// Losing the desktop app and finding it again: status frames, the retry
// schedule, the key read afresh, and nothing stale carried across.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <thread>

#include "support/frames.h"
#include "support/host_harness.h"
#include "support/key_file_reads.h"

namespace orvel::browser_host::testing {
namespace {

using Clock = std::chrono::steady_clock;

// The retry delay is behaviour, not a speed goal, so the bounds are loose.
void expect_retry_spacing(Clock::duration spacing) {
  EXPECT_GE(spacing, 2500ms);
  EXPECT_LE(spacing, 4000ms);
}

// Leaves a frame half sent, so a host that kept it would spoil the next one.
void leave_half_a_frame(int app) {
  ASSERT_TRUE(send_all(app, frame_header(10) + "abc"));
  ASSERT_TRUE(peer_has_read_everything(app));
}

// The host connects again and relays a frame that was sent only on the new connection.
void expect_fresh_connection(HostHarness& harness, UniqueFd& app) {
  app = harness.expect_connection();
  ASSERT_TRUE(app);
  ASSERT_TRUE(send_all(app.get(), frame("fresh")));
  EXPECT_EQ(read_frame(harness.browser_out()), "fresh");
}

TEST(Reconnecting, AppThatStopsIsToldOnceAndRetriedEveryThreeSeconds) {
  HostHarness harness;
  KeyFileReads key_reads(harness.key_path);
  harness.start_host();
  UniqueFd app = harness.expect_connection();
  ASSERT_TRUE(app);
  ASSERT_TRUE(key_reads.wait_next());

  ASSERT_NO_FATAL_FAILURE(leave_half_a_frame(app.get()));
  app.reset();
  harness.app.stop();
  EXPECT_EQ(read_frame(harness.browser_out()), kDisconnected);
  const auto lost_at = Clock::now();
  ASSERT_TRUE(write_all(harness.browser_in(), frame("sent while nobody listens")));

  const auto first_retry = key_reads.wait_next();
  ASSERT_TRUE(first_retry);
  expect_retry_spacing(*first_retry - lost_at);

  // The app comes back with a new key well after that attempt failed.
  std::this_thread::sleep_until(*first_retry + 1s);
  writeFile(harness.key_path, kOtherKey);
  harness.app.start();
  // Failed attempts said nothing: the next status the extension hears is this.
  app = harness.expect_connection(kOtherKey);
  ASSERT_TRUE(app);
  const auto second_retry = key_reads.wait_next();
  ASSERT_TRUE(second_retry);
  expect_retry_spacing(*second_retry - *first_retry);

  ASSERT_TRUE(send_all(app.get(), frame("fresh")));
  EXPECT_EQ(read_frame(harness.browser_out()), "fresh");
  ASSERT_TRUE(write_all(harness.browser_in(), frame("back again")));
  EXPECT_EQ(read_frame(app.get()), "back again");
}

TEST(Reconnecting, OverLongFrameFromTheAppEndsThatConnection) {
  HostHarness harness;
  harness.start_host();
  UniqueFd app = harness.expect_connection();
  ASSERT_TRUE(app);

  ASSERT_TRUE(send_all(app.get(), frame("in time") + frame_header(kMaxPayload + 1) + "xyz"));
  EXPECT_EQ(read_frame(harness.browser_out()), "in time");
  EXPECT_EQ(read_frame(harness.browser_out()), kDisconnected);
  EXPECT_EQ(read_exact(app.get(), 1), std::nullopt) << "the host kept the connection open";

  ASSERT_NO_FATAL_FAILURE(expect_fresh_connection(harness, app));
}

TEST(Reconnecting, FailedWriteToTheAppEndsThatConnection) {
  HostHarness harness;
  harness.start_host();
  UniqueFd app = harness.expect_connection();
  ASSERT_TRUE(app);

  ASSERT_NO_FATAL_FAILURE(leave_half_a_frame(app.get()));
  // The host sees nothing until it writes, and then the write fails.
  ASSERT_EQ(::shutdown(app.get(), SHUT_RD), 0);
  ASSERT_TRUE(write_all(harness.browser_in(), frame("undeliverable")));
  EXPECT_EQ(read_frame(harness.browser_out()), kDisconnected);

  ASSERT_NO_FATAL_FAILURE(expect_fresh_connection(harness, app));
  ASSERT_TRUE(write_all(harness.browser_in(), frame("delivered")));
  EXPECT_EQ(read_frame(app.get()), "delivered");
}


TEST(Reconnecting, AppThatNoLongerAcceptsDoesNotHoldTheHost) {
  TempDir dir;
  const std::string socket_path = dir.file("app.sock");
  const std::string key_path = dir.file("key");
  writeFile(key_path, kKey);
  // Alive but stuck: it listens, accepts nobody, and its backlog is full.
  AppServer stuck_app(socket_path, 0);
  const UniqueFd queued = connect_without_waiting(socket_path);
  ASSERT_TRUE(queued);
  ASSERT_FALSE(connect_without_waiting(socket_path)) << "the backlog is not full yet";

  ChildProcess host(kHostBinary, {socket_path, key_path});
  ASSERT_TRUE(write_all(host.inputFd(), frame("dropped")));
  host.closeInput();
  EXPECT_EQ(host.wait(), 0) << "the browser left and the host did not notice";
  EXPECT_EQ(read_to_end(host.outputFd()), "");
}

TEST(Reconnecting, AppGoneWhileABrowserFrameWaitsIsOneDisconnection) {
  HostHarness harness;
  harness.start_host();
  UniqueFd app = harness.expect_connection();
  ASSERT_TRUE(app);

  // One loop turn finds both the browser frame and the app's hang-up.
  ASSERT_TRUE(harness.host->pause());
  ASSERT_TRUE(write_all(harness.browser_in(), frame("too late")));
  app.reset();
  harness.host->resume();

  EXPECT_EQ(read_frame(harness.browser_out()), kDisconnected);
  EXPECT_TRUE(harness.expect_connection());
}

}  // namespace
}  // namespace orvel::browser_host::testing
