// Reaching the elements of a test scene by the ids the scene gives them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/sim/sim_element.h"
#include "platform/sim/sim_platform.h"

namespace orvel::test {

// The element named `id` in the application of `pid`.
inline ElementRef sceneElement(sim::SimPlatform& sim, pid_t pid, const std::string& id) {
  std::uint64_t serial = sim.withDesktop([&](sim::Desktop& d) -> std::uint64_t {
    const sim::SimApp* app = d.app(pid);
    if (!app) return 0;
    auto it = app->ids.find(id);
    return it == app->ids.end() ? 0 : it->second;
  });
  EXPECT_NE(serial, 0u) << "the scene has no element \"" << id << "\" in process " << pid;
  return sim::simElement(pid, serial);
}

// The scene id of an element: "" for an empty reference, "?" for one the scene does not know.
inline std::string sceneIdOf(sim::SimPlatform& sim, const ElementRef& element) {
  if (!element) return "";
  const sim::SimElementHandle* handle = sim::simHandle(element);
  if (!handle) return "?";
  return sim.withDesktop([&](sim::Desktop& d) -> std::string {
    const sim::SimApp* app = d.app(handle->pid());
    if (!app) return "?";
    auto it = app->elements.find(handle->serial());
    return it == app->elements.end() ? "?" : it->second.id;
  });
}

// Scene JSON of `inner` wrapped in `levels` plain AXGroup elements, for trees of a chosen depth.
inline std::string nestedInGroups(int levels, const std::string& inner) {
  std::string open, close;
  for (int i = 0; i < levels; ++i) {
    open += R"({"role": "AXGroup", "children": [)";
    close += "]}";
  }
  return open + inner + close;
}

}  // namespace orvel::test
