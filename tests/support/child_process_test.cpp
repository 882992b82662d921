// The test-support child process: standard error never blocks the program, and a sanitizer's
// report there fails the test that ran the program.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace orvel::test {
namespace {

// The three million bytes far exceed a pipe's capacity. Without the draining thread, the shell
// would block on standard error, never print "done", and readLine would time out.
TEST(ChildProcess, AProgramWritingMuchToStandardErrorIsNotHeldUp) {
  // Far more than a pipe holds, written before the line the test waits for.
  ChildProcess child("/bin/sh", {"-c", "head -c 3000000 /dev/zero | tr '\\0' e >&2; echo done"});
  EXPECT_EQ(child.readLine(), "done");
  EXPECT_EQ(child.wait(), 0);
  // After wait() has seen the end, errors() waits for the stream to close, so every byte is
  // counted.
  EXPECT_EQ(child.errors().size(), 3000000u);
}

TEST(ChildProcess, ErrorsHoldsEverythingOnceTheProgramHasEnded) {
  // Passing an env list takes the three-argument constructor.
  ChildProcess child("/bin/sh", {"-c", "printf 'one\\n' >&2; sleep 0.2; printf 'two\\n' >&2; exit 3"},
                     {"UNUSED=1"});
  EXPECT_EQ(child.wait(), 3);
  // Both lines arrive even though the second is written after a pause, because errors() waits for
  // the end of the stream once the program has ended.
  EXPECT_EQ(child.errors(), "one\ntwo\n");
}

TEST(ChildProcess, ASanitizerReportOnStandardErrorFailsTheTest) {
  // Each line starts with text before the marker. The failure message quotes from the start of
  // that line, so the expected text includes the "==12==" or file prefix, while the earlier
  // "before" line is left out.
  const char* reports[] = {
      "==12==ERROR: AddressSanitizer: heap-use-after-free on address 0x602000000010",
      "serve.cpp:12:5: runtime error: signed integer overflow",
      "WARNING: ThreadSanitizer: data race (pid=12)",
      "==12==ERROR: LeakSanitizer: detected memory leaks",
  };
  for (const char* report : reports) {
    const std::string line = std::string("echo 'before' >&2; echo '") + report + "' >&2";
    EXPECT_NONFATAL_FAILURE(
        {
          ChildProcess child("/bin/sh", {"-c", line});
          child.wait();
        },
        std::string("/bin/sh reported a sanitizer error on standard error:\n") + report);
  }
}

TEST(ChildProcess, AReportIsFoundWhenTheProgramIsStillRunningAtTheEnd) {
  EXPECT_NONFATAL_FAILURE(
      {
        ChildProcess child("/bin/sh", {"-c", "echo 'WARNING: ThreadSanitizer: data race' >&2; echo up; exec sleep 60"});
        EXPECT_EQ(child.readLine(), "up");
      },
      "WARNING: ThreadSanitizer: data race");
}

TEST(ChildProcess, OrdinaryErrorsDoNotFailTheTest) {
  // The line contains "error:" and "runtime" but not the marker "runtime error:", so no report is
  // found.
  ChildProcess child("/bin/sh", {"-c", "echo 'usage: error: runtime is short' >&2; exit 2"});
  EXPECT_EQ(child.wait(), 2);
  EXPECT_EQ(child.errors(), "usage: error: runtime is short\n");
}

TEST(ChildProcess, OptionsSendOutputToALogFileOrLeaveItUnread) {
  TempDir dir;
  ChildOptions toLog;
  toLog.logFile = dir.file("log");
  toLog.env = {"GREETING=hello"};
  {
    // The log file receives standard error as a copy of standard output, so both lines land in it
    // in the order they were written.
    ChildProcess child(toLog, "/bin/sh", {"-c", "echo \"$GREETING\"; echo oops >&2"});
    EXPECT_EQ(child.wait(), 0);
  }
  // Read after the inner scope ends, so the destructor has already waited for the program.
  EXPECT_EQ(readFile(dir.file("log")), "hello\noops\n");

  ChildOptions unread;
  unread.outputUnread = true;
  // The reading end was closed before the spawn, so echo's write fails and the || branch exits
  // with 7; a readable pipe would have given 0.
  ChildProcess child(unread, "/bin/sh", {"-c", "/bin/echo lost || exit 7"});
  EXPECT_EQ(child.wait(), 7) << "the first write did not fail";
}

}  // namespace
}  // namespace orvel::test
