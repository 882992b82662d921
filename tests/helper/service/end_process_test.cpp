// Work registered to run when the process ends: it runs once, latest first, before the process
// exits, even when two threads end the process at once.
#include "job/end_process.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "support/temp_dir.h"

namespace orvel::test {
namespace {

std::string gLogPath;  // set before the death test forks; the child only reads it

void note(const char* text) {
  int fd = open(gLogPath.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0600);
  if (fd < 0) return;
  ssize_t written = write(fd, text, std::char_traits<char>::length(text));
  (void)written;
  close(fd);
}
void first() { note("first\n"); }
void second() { note("second\n"); }

TEST(EndProcessDeathTest, RegisteredWorkRunsOnceLatestFirstBeforeTheProcessEnds) {
  // Forked, not re-run: the child must write to this test's log file.
  std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "fast");
  TempDir dir;
  gLogPath = dir.file("log");
  EXPECT_EXIT(
      {
        runAtProcessEnd(first);
        runAtProcessEnd(second);
        std::thread other([] { endProcess(7); });
        endProcess(7);
      },
      testing::ExitedWithCode(7), "");
  GTEST_FLAG_SET(death_test_style, style);
  EXPECT_EQ(readFile(gLogPath), "second\nfirst\n");
}

}  // namespace
}  // namespace orvel::test
