// Writes the current state of a simulated desktop in the scene format, so that a dump can be read
// back as a scene.
#pragma once

#include <rapidjson/document.h>

#include "platform/sim/desktop.h"

namespace orvel::sim {

void sceneToJson(const Desktop& desktop, double now, rapidjson::Value& out,
                 rapidjson::Document::AllocatorType& allocator);
void windowToJson(const SimWindow& window, rapidjson::Value& out, rapidjson::Document::AllocatorType& allocator);

}  // namespace orvel::sim
