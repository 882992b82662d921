// Walking a window of a short test scene the way a look does, inside a running job.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "ax/readers.h"
#include "ax/scene_elements.h"
#include "ax/walk.h"
#include "service/job_control.h"
#include "support/sim_fixture.h"

namespace orvel::test {

// Runs `body` as the running command (a minute to go), so that jobInterrupt lets it work.
template <typename Body>
void underJob(Body&& body, double id = 901) {
  beginJob(id, 60);
  body();
  endJob(id);
}

struct WalkOptions {
  WalkLimits limits = {};
  double scale = 1;
  bool menus = false;  // walk the application's menus after the window
};

// Walks the window with scene id `window` of process `pid` from depth 0.
inline NodeWalk walkWindow(sim::SimPlatform& sim, pid_t pid, const std::string& window, const WalkOptions& o = {}) {
  ElementRef element = sceneElement(sim, pid, window);
  Rect frame;
  axFrame(element, frame);
  NodeWalk walk;
  underJob([&] {
    newNodeWalk(walk, o.limits, pid, 0, o.scale, frame);
    walkNodes(element, 0, walk);
    if (o.menus && !walk.cut && !walk.interrupted) walkMenus(accessibility().axCreateApplication(pid), walk);
  });
  return walk;
}

// A scene of one application (pid 10) whose window "w" (frame 0 0 400 300) holds `children`.
inline std::string windowScene(const std::string& children, const std::string& appExtra = "") {
  return R"({"apps": [{"pid": 10, "name": "Editor", "ax": {)" + appExtra + R"("children": [
      {"id": "w", "role": "AXWindow", "title": "Doc", "frame": [0, 0, 400, 300], "children": [)" +
         children + "]}]}}]}";
}

// The record whose "name" (title) is `name`, or null.
inline const ElementRecord* recordNamed(const NodeWalk& walk, const std::string& name) {
  for (const ElementRecord& r : walk.nodes) {
    if (r.name == name) return &r;
  }
  return nullptr;
}

}  // namespace orvel::test
