// Frames pass through the host unchanged, whole and in order, both ways.

#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "support/frames.h"
#include "support/host_harness.h"

namespace orvel::browser_host::testing {
namespace {

enum class Direction { browser_to_app, app_to_browser };

std::string direction_name(const ::testing::TestParamInfo<Direction>& info) {
  return info.param == Direction::browser_to_app ? "BrowserToApp" : "AppToBrowser";
}

class Relay : public ::testing::TestWithParam<Direction> {
 protected:
  void SetUp() override {
    harness.start_host();
    app = harness.expect_connection();
    ASSERT_TRUE(app);
  }

  bool send(std::string_view bytes) {
    return GetParam() == Direction::browser_to_app ? write_all(harness.browser_in(), bytes)
                                                   : send_all(app.get(), bytes);
  }
  int receiving_end() const {
    return GetParam() == Direction::browser_to_app ? app.get() : harness.browser_out();
  }

  // Sends from another thread, as big frames fill every buffer on the way
  // long before they are through, and checks that exactly the sent bytes come
  // out the other end.
  void expect_passed_through(const std::vector<std::string>& pieces) {
    std::string expected;
    for (const std::string& piece : pieces) expected += piece;
    std::thread sender([&] {
      for (const std::string& piece : pieces) {
        if (!send(piece)) return;
      }
    });
    const auto received = read_exact(receiving_end(), expected.size());
    sender.join();
    ASSERT_TRUE(received) << "fewer bytes came out than went in";
    EXPECT_TRUE(*received == expected) << "the bytes changed on the way";
  }

  HostHarness harness;
  UniqueFd app;
};

TEST_P(Relay, ZeroLengthFrameAndTheFrameAfterIt) {
  ASSERT_TRUE(send(frame("")));
  EXPECT_EQ(read_exact(receiving_end(), 4), frame(""));
  ASSERT_TRUE(send(frame("after")));
  EXPECT_EQ(read_frame(receiving_end()), "after");
}

TEST_P(Relay, TwoFramesInOneRead) {
  const std::string both = frame("first") + frame(R"({"second":true})");
  ASSERT_TRUE(send(both));
  EXPECT_EQ(read_exact(receiving_end(), both.size()), both);
}

TEST_P(Relay, FrameSplitOverManyReadsGoesOutOnlyWhenWhole) {
  const std::string whole = frame(patterned_bytes(100000, 1));
  std::vector<std::string> pieces;
  for (std::size_t at = 0; at < 4; ++at) pieces.push_back(whole.substr(at, 1));
  for (std::size_t at = 4; at < whole.size(); at += 7000) pieces.push_back(whole.substr(at, 7000));

  for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
    ASSERT_TRUE(send(pieces[i]));
    // Gives the host time to take each piece in a read of its own.
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_FALSE(readable_within(receiving_end(), 50ms)) << "part of a frame went out early";
  ASSERT_TRUE(send(pieces.back()));
  EXPECT_TRUE(read_exact(receiving_end(), whole.size()) == whole);
}

TEST_P(Relay, FrameOfTheLargestAcceptedSize) {
  expect_passed_through({frame(patterned_bytes(kMaxPayload, 2))});
}

// Sizes around the host's read size and buffer growth steps, sent in
// arbitrary pieces, so frames start and end anywhere within a read.
TEST_P(Relay, LongStreamOfMixedFramesInArbitraryPieces) {
  std::mt19937 random(3);
  const std::size_t sizes[] = {0, 1, 3, 4, 100, 65531, 65532, 65536, 65537, 131072, 700000, kMaxPayload};
  std::string stream;
  for (unsigned i = 0; i < 120; ++i) {
    const std::size_t size = i % 3 == 0 ? sizes[random() % std::size(sizes)] : random() % 3000;
    stream += frame(patterned_bytes(size, i));
  }
  std::vector<std::string> pieces;
  for (std::size_t at = 0; at < stream.size();) {
    const std::size_t piece = 1 + random() % 200000;
    pieces.push_back(stream.substr(at, piece));
    at += piece;
  }
  expect_passed_through(pieces);
}

INSTANTIATE_TEST_SUITE_P(BothWays, Relay,
                         ::testing::Values(Direction::browser_to_app, Direction::app_to_browser),
                         direction_name);

}  // namespace
}  // namespace orvel::browser_host::testing
