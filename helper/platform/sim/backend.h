// Choosing and starting the simulated desktop for a program: the scene named by ORVEL_SIM_SCENE
// (else the built-in demo desktop), and the control channel at ORVEL_SIM_CONTROL when it is set.
#pragma once

#include <memory>
#include <string>

#include "platform/sim/sim_platform.h"

namespace orvel::sim {

// The built-in demo scene (JSON text).
extern const char* const kDemoScene;

// Makes the desktop the environment asks for; on failure `error` is one line naming the file and
// the fault.
std::unique_ptr<SimPlatform> simPlatformFromEnvironment(std::string& error);

// Installs the desktop the environment asks for as the platform; on failure writes one line
// "<program>: <error>" to standard error and answers false.
bool installDesktopFromEnvironment(const char* program);

// Makes a desktop from scene text (for tests).
std::unique_ptr<SimPlatform> simPlatformFromScene(const std::string& sceneText, std::string& error);

}  // namespace orvel::sim
