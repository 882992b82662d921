/*
 * Turns the command line into one subcommand call: the first argument is matched by name in a
 * fixed table, the remaining ones are counted against that entry's bounds, and a wrong name or
 * count prints the usage line and exits with status 2.
 */
#include "service/cli.h"

#include <cstdio>
#include <cstring>

#include "service/serve.h"

namespace orvel {

const char* const kUsage =
    "usage: orvel-mac-helper automation <bundle id> [ask] | automation-all <bundle id>… | "
    "automation-targets <name>… | default-browser | apps-info <bundle id>… | quit <bundle id> | screen-test | "
    "copy | watch-window <bundle id> | front-window <excluded pid> | "
    "window-text <pid> <x> <y> <width> <height> | window-image <window id> <max edge> | screen-access | "
    "sky-probe | serve";

namespace {

constexpr int kAnyNumber = -1;

struct Subcommand {
  const char* name;
  int minArguments;
  int maxArguments;  // kAnyNumber: no upper bound
  int (*run)(const Arguments&);
};

// Adapts serveCommand, which takes no arguments, to the table's function type.
int runServe(const Arguments&) { serveCommand(); }

// Searched in order; each name appears once, so at most one entry matches.
constexpr Subcommand kSubcommands[] = {
    {"automation", 1, kAnyNumber, toolAutomation},
    {"automation-all", 0, kAnyNumber, toolAutomationAll},
    {"automation-targets", 0, kAnyNumber, toolAutomationTargets},
    {"default-browser", 0, 0, toolDefaultBrowser},
    {"apps-info", 0, kAnyNumber, toolAppsInfo},
    {"quit", 1, 1, toolQuit},
    {"screen-test", 0, 0, toolScreenTest},
    {"copy", 0, 0, toolCopy},
    {"watch-window", 1, 1, toolWatchWindow},
    {"front-window", 1, 1, toolFrontWindow},
    {"window-text", 5, 5, toolWindowText},
    {"window-image", 2, 2, toolWindowImage},
    {"screen-access", 0, 0, toolScreenAccess},
    {"sky-probe", 0, 0, toolSkyProbe},
    {"serve", 0, 0, runServe},
};

int usage() {
  std::fprintf(stderr, "%s\n", kUsage);
  return 2;
}

}  // namespace

int runCommandLine(int argc, char** argv) {
  if (argc < 2) return usage();
  // The arguments leave out the program name and the subcommand name.
  Arguments args(argv + 2, argv + argc);
  int count = static_cast<int>(args.size());
  for (const Subcommand& sub : kSubcommands) {
    if (std::strcmp(argv[1], sub.name) != 0) continue;
    // Example: "window-text 1 2 3 4" gives a count of 4, below the minimum of 5, so it ends in
    // usage.
    if (count < sub.minArguments || (sub.maxArguments != kAnyNumber && count > sub.maxArguments)) return usage();
    return sub.run(args);
  }
  return usage();
}

}  // namespace orvel
