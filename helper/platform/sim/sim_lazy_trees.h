// The scene keys of applications that build their accessibility tree or their web content only
// when asked (the behaviour itself lives in sim_lazy_trees.cpp, as part of SimPlatform).
//
// Contract: plain functions on scene JSON, called by the scene loader and writer on whatever
// thread loads or dumps a scene; they keep no state.
#pragma once

#include <string>

#include <rapidjson/document.h>

#include "platform/sim/desktop.h"

namespace orvel::sim {

// Reads `lazyTree`, `lazyTreeAfterMs` and `webContentAfterMs` of an application entry (each
// optional) into `out`; on a fault names the place (path.key) in `error` and answers false.
bool loadLaziness(const rapidjson::Value& appJson, const std::string& path, SimLaziness& out, std::string& error);

// Writes the keys back for a dump. A tree whose build has started is written as an ordinary one:
// the dump shows what the application lists from then on.
void lazinessToJson(const SimLaziness& lazy, rapidjson::Value& appEntry, rapidjson::Document::AllocatorType& a);

// Whether the application's bundle embeds a web engine: an entry of its Contents/Frameworks
// whose name, lower-cased, contains "chrom", "electron" or "cef".
bool bundleHasWebEngine(const Desktop& desktop, const SimApp& app);

}  // namespace orvel::sim
