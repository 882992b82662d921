// Reads a scene (the JSON description of a desktop) into a Desktop, or says exactly what is wrong
// with it: where (a path such as apps[2].ax.children[0].role) and what.
#pragma once

#include <string>
#include <string_view>

#include <rapidjson/document.h>

#include "platform/sim/desktop.h"

namespace orvel::sim {

// How deep elements may nest: the application element has depth 0, its children 1, and so on.
// A deeper element is refused (naming its place), like any other fault of a scene. Elements are
// loaded, written and walked without recursion, so this bounds memory and the size of a dump,
// not the stack; attribute values have a bound of their own (kMaxValueNesting).
inline constexpr std::size_t kMaxElementDepth = 10000;

// Parses and loads scene text. `now` is the absolute time the scene's relative facts count from.
bool loadScene(std::string_view text, double now, Desktop& out, std::string& error);

// Loads a parsed scene.
bool loadSceneJson(const rapidjson::Value& scene, double now, Desktop& out, std::string& error);

// Parts used by the control channel to add things to a running desktop. loadElementInto counts
// the parent's ancestors towards kMaxElementDepth.
bool loadApp(const rapidjson::Value& json, double now, Desktop& desktop, std::string& error);
bool loadWindow(const rapidjson::Value& json, SimWindow& out, std::string& error);
bool loadElementInto(const rapidjson::Value& json, Desktop& desktop, SimApp& app, std::uint64_t parent,
                     std::size_t index, std::string& error);
bool applySystemFacts(const rapidjson::Value& json, double now, SystemFacts& facts, std::string& error);

// The libraries a Mac has when the scene says nothing about them.
std::map<std::string, std::set<std::string>> defaultLibraries();

inline constexpr const char* kSkyLightPath = "/System/Library/PrivateFrameworks/SkyLight.framework/SkyLight";
inline constexpr const char* kAppServicesPath =
    "/System/Library/Frameworks/ApplicationServices.framework/ApplicationServices";

}  // namespace orvel::sim
