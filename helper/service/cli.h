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
int toolSkyProbe(const Arguments& args);

}  // namespace orvel
