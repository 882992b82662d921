// The simulated desktop's control channel: a Unix-domain socket on which a test (or a person)
// sends JSON-line commands to change the desktop while the helper runs, and reads it back.
#pragma once

#include <string>

#include "platform/sim/sim_platform.h"

namespace orvel::sim {

// Answers one command line with one reply line (without the line break). Never throws.
std::string controlCommand(SimPlatform& sim, const std::string& line);

// Listens on `path` on a thread of its own for the life of the process.
bool startControlChannel(SimPlatform& sim, const std::string& path, std::string& error);

}  // namespace orvel::sim
