/*
 * Builds the simulated desktop a program runs against and installs it as its platform. Scene JSON
 * text is loaded into a Desktop stamped with the current wall-clock time and wrapped in a
 * SimPlatform. The scene comes from the file the scene variable names, or from the built-in demo
 * when that variable is unset or empty. A control channel is then started if its variable is set.
 * Any failure leaves one prefixed error line and no platform.
 */
#include "platform/sim/backend.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/sim/control_channel.h"
#include "platform/sim/scene_loader.h"

namespace orvel::sim {
namespace {
// Seconds of the system clock since its epoch, as a double; the scene loader receives it as the
// load time.
double wallClockNow() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}
}  // namespace

std::unique_ptr<SimPlatform> simPlatformFromScene(const std::string& sceneText, std::string& error) {
  Desktop desktop;
  if (!loadScene(sceneText, wallClockNow(), desktop, error)) return nullptr;
  return std::make_unique<SimPlatform>(std::move(desktop));
}

std::unique_ptr<SimPlatform> simPlatformFromEnvironment(std::string& error) {
  std::unique_ptr<SimPlatform> sim;
  const char* scenePath = std::getenv("ORVEL_SIM_SCENE");
  // An unset and an empty variable both mean the demo scene.
  if (scenePath && *scenePath) {
    std::ifstream file(scenePath, std::ios::binary);
    if (!file) {
      error = std::string("scene ") + scenePath + ": cannot be read";
      return nullptr;
    }
    std::ostringstream text;
    text << file.rdbuf();
    sim = simPlatformFromScene(text.str(), error);
    if (!sim) {
      // The loader's message is prefixed, so the line reads "scene <path>: <fault>".
      error = std::string("scene ") + scenePath + ": " + error;
      return nullptr;
    }
  } else {
    sim = simPlatformFromScene(kDemoScene, error);
    if (!sim) {
      error = "built-in demo scene: " + error;
      return nullptr;
    }
  }
  const char* controlPath = std::getenv("ORVEL_SIM_CONTROL");
  if (controlPath && *controlPath && !startControlChannel(*sim, controlPath, error)) {
    error = std::string("control channel ") + controlPath + ": " + error;
    return nullptr;
  }
  return sim;
}

bool installDesktopFromEnvironment(const char* program) {
  std::string error;
  auto desktop = simPlatformFromEnvironment(error);
  if (!desktop) {
    std::fprintf(stderr, "%s: %s\n", program, error.c_str());
    return false;
  }
  installPlatform(std::move(desktop));
  return true;
}

}  // namespace orvel::sim
