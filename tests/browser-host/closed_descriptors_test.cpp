// A host started with standard input closed: the app's socket must not become descriptor 0, or the
// host would read the app's frames as the browser's and send them back to the app. With descriptor
// 0 kept on /dev/null the browser reads as gone at once, and the host exits 0.

#include <gtest/gtest.h>

#include "support/host_harness.h"

namespace orvel::browser_host::testing {
namespace {

TEST(ClosedDescriptors, StandardInputClosedReadsAsTheBrowserGone) {
  HostHarness harness;
  ChildOptions options;
  options.inputClosed = true;
  ChildProcess host(options, kHostBinary, {harness.socket_path, harness.key_path});
  EXPECT_EQ(host.wait(10), 0) << "the host kept running with no browser: it reads something else as standard input";
}

}  // namespace
}  // namespace orvel::browser_host::testing
