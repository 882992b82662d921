#include "support/sim_fixture.h"

#include <gtest/gtest.h>

#include "platform/process_state.h"
#include "platform/sim/backend.h"

namespace orvel::test {

sim::SimPlatform& useScene(const std::string& sceneJson) {
  std::string error;
  auto desktop = sim::simPlatformFromScene(sceneJson, error);
  if (!desktop) {
    ADD_FAILURE() << "scene does not load: " << error;
    desktop = sim::simPlatformFromScene("{}", error);
  }
  sim::SimPlatform& ref = *desktop;
  // The old state goes first, while the desktop its snapshots came from is still installed.
  installProcessState(std::make_unique<ProcessState>());
  installPlatform(std::move(desktop));
  return ref;
}

}  // namespace orvel::test
