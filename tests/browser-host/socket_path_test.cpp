// Socket paths: up to 103 bytes connect; longer ones are never tried, and the
// host just goes on retrying.

#include <gtest/gtest.h>

#include "support/frames.h"
#include "support/host_harness.h"
#include "support/key_file_reads.h"

namespace orvel::browser_host::testing {
namespace {

struct PathCase {
  std::size_t length;
  bool connects;
};

// A socket path of exactly `length` bytes inside `dir`.
std::string path_of_length(const TempDir& dir, std::size_t length) {
  return dir.file(std::string(length - dir.path().size() - 1, 's'));
}

TEST(SocketPath, LongestAcceptedIs103Bytes) {
  // 104 bytes still fits a Linux socket address, so an app listens there and
  // a host that tried would get in; 300 bytes fits nowhere.
  const PathCase cases[] = {{103, true}, {104, false}, {300, false}};
  TempDir dir;
  std::vector<std::unique_ptr<AppServer>> apps;
  std::vector<std::unique_ptr<KeyFileReads>> key_reads;
  std::vector<std::unique_ptr<ChildProcess>> hosts;
  for (const PathCase& each : cases) {
    // A key file each: the reads of one shared file would blur together.
    const std::string key_path = dir.file("key" + std::to_string(each.length));
    writeFile(key_path, kKey);
    key_reads.push_back(std::make_unique<KeyFileReads>(key_path));
    const std::string socket_path = path_of_length(dir, each.length);
    apps.push_back(each.length < 108 ? std::make_unique<AppServer>(socket_path) : nullptr);
    hosts.push_back(std::make_unique<ChildProcess>(kHostBinary, std::vector<std::string>{socket_path, key_path}));
  }

  // A refused host has tried at once and again three seconds later.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    if (cases[i].connects) continue;
    EXPECT_TRUE(key_reads[i]->wait_next() && key_reads[i]->wait_next())
        << cases[i].length << "-byte path: no second attempt";
  }

  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].length);
    if (cases[i].connects) {
      const UniqueFd app = apps[i]->accept(0ms);
      ASSERT_TRUE(app);
      EXPECT_EQ(read_frame(app.get()), auth_payload(kKey));
      EXPECT_EQ(read_frame(hosts[i]->outputFd()), kConnected);
      continue;
    }
    if (apps[i]) {
      EXPECT_FALSE(apps[i]->connection_waiting(0ms));
    }
    EXPECT_TRUE(hosts[i]->running());
    hosts[i]->closeInput();
    EXPECT_EQ(hosts[i]->wait(), 0);
    EXPECT_EQ(read_to_end(hosts[i]->outputFd()), "") << "a status frame for a failed attempt";
  }
}

}  // namespace
}  // namespace orvel::browser_host::testing
