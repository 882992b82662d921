// Unit tests run against a simulated desktop made from a short scene written in the test.
#pragma once

#include <string>

#include "platform/sim/sim_platform.h"

namespace orvel::test {

// Installs a fresh desktop from the scene text as the platform, with a fresh process state (empty
// snapshot store, no pinned windows, tables not built yet), and returns the desktop. A scene that
// does not load fails the test that asked for it.
sim::SimPlatform& useScene(const std::string& sceneJson);

}  // namespace orvel::test
