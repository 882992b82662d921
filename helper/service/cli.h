// The command line of orvel-mac-helper: "serve", or one subcommand that answers a single question
// and ends the process.
#pragma once

#include <string>
#include <vector>

namespace orvel {

// The usage line written (with a line break) to standard error for a wrong command line.
extern const char* const kUsage;

using Arguments = std::vector<std::string>;

// Dispatches on the subcommand and its number of arguments; returns the exit status.
int runCommandLine(int argc, char** argv);

// The subcommands, one file each under tools/.
int toolAutomation(const Arguments& args);
int toolAutomationAll(const Arguments& args);
int toolAutomationTargets(const Arguments& args);
int toolDefaultBrowser(const Arguments& args);
int toolAppsInfo(const Arguments& args);
int toolQuit(const Arguments& args);
int toolCopy(const Arguments& args);
int toolWatchWindow(const Arguments& args);
int toolFrontWindow(const Arguments& args);
int toolScreenTest(const Arguments& args);
int toolWindowImage(const Arguments& args);
int toolWindowText(const Arguments& args);
int toolScreenAccess(const Arguments& args);
int toolSkyProbe(const Arguments& args);

// The automation state word for a bundle identifier: "granted", "denied", "not-running" or
// "undetermined". With `ask`, the user may be asked.
const char* automationStatus(const std::string& bundleId, bool ask);

}  // namespace orvel
