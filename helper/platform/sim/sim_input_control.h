// Control-channel commands about input: the user at the controls, the pasteboard as another
// application writes it, and focusing or pressing an element as the application itself would.
// Called from the control channel's threads; each takes the desktop's lock itself.
#pragma once

#include <optional>
#include <string>

#include <rapidjson/document.h>

#include "platform/sim/sim_platform.h"

namespace orvel::sim {

// The reply line for an input command, or nullopt when `name` is none of them.
std::optional<std::string> inputControlCommand(SimPlatform& sim, const std::string& name, const rapidjson::Value& cmd);

// Reads "pasteboard" items of a scene or command: an array of objects, type → data (a string).
bool pasteboardItemsFromJson(const rapidjson::Value& json, std::vector<PasteboardItem>& out, std::string& error);

}  // namespace orvel::sim
