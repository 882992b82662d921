// watch-window: prints the frame of an application's frontmost large window whenever it changes
// ("none" when it has none, "hidden" when another application's large window is in front of it),
// until standard input ends.
#include <poll.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "platform/window_server.h"
#include "platform/workspace.h"
#include "service/cli.h"
#include "service/tools/tool_values.h"

namespace orvel {
namespace {

constexpr int kPollMs = 120;
constexpr double kMinEdge = 200;

// The finite number truncated toward zero, written as its exact integer whatever its size (no
// wrap to 32 bits, no saturation), and never as "-0".
std::string integerText(double value) {
  char text[400];  // the largest double has 309 digits
  std::snprintf(text, sizeof text, "%.0f", std::trunc(value) + 0.0);
  return text;
}

std::string currentLine(const std::string& bundleId) {
  std::optional<RunningApp> app;
  for (auto& running : workspace().runningApplications()) {
    if (running.bundleIdentifier == bundleId) {
      app = running;
      break;
    }
  }
  if (!app) return "none";
  auto list = windowServer().cgWindowListCopyWindowInfo(kWindowListOnScreenOnly | kWindowListExcludeDesktopElements, 0);
  if (!list) return "none";
  bool covered = false;
  for (const auto& record : *list) {
    const Rect* bounds = readableBounds(record.bounds);  // infinite or NaN bounds count as unreadable
    if (record.layer != 0 || !bounds) continue;
    if (bounds->width < kMinEdge || bounds->height < kMinEdge) continue;
    if (record.ownerPid != app->pid) {
      covered = true;
      continue;
    }
    if (covered) return "hidden";
    return integerText(bounds->x) + " " + integerText(bounds->y) + " " + integerText(bounds->width) + " " +
           integerText(bounds->height);
  }
  return "none";
}

}  // namespace

int toolWatchWindow(const Arguments& args) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::string last;
  for (;;) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, kPollMs) > 0) {
      char discard[64];
      if (read(STDIN_FILENO, discard, sizeof discard) <= 0) return 0;
    }
    std::string line = currentLine(args[0]);
    if (line != last) {
      std::printf("%s\n", line.c_str());
      last = line;
    }
  }
}

}  // namespace orvel
