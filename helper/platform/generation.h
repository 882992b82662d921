// Which installed platform is current. Kept apart from the platform's interfaces so that tables
// built once per platform (once.h) depend on this one declaration, not on every facility.
#pragma once

#include <cstdint>

namespace orvel {

// Counts installations, so that tables built once per process can tell a new platform apart.
// Thread-safe; never blocks.
std::uint64_t platformGeneration();

}  // namespace orvel
