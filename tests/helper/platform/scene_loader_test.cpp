#include "platform/sim/scene_loader.h"

#include <gtest/gtest.h>

#include "platform/sim/backend.h"

namespace orvel::test {
namespace {

TEST(SceneLoader, BrokenScenesAreRejectedWithWhereAndWhat) {
  struct Case {
    const char* scene;
    const char* error;
  };
  const Case cases[] = {
      {"", "line 1, column 1: The document is empty."},
      {"{\n  \"apps\": [\n    {\"pid\": 1,}\n  ]\n}", "line 3, column 15: Missing a name for object member."},
      {"[]", ": expected an object"},
      {R"({"planets": []})", "planets: unknown key"},
      {R"({"system": {"os": "fourteen"}})", "system.os: expected a version such as \"14.5\""},
      {R"({"system": {"accessibility": "yes"}})", "system.accessibility: expected true or false"},
      {R"({"system": {"session": {"locked": 1}}})", "system.session.locked: expected true or false"},
      {R"({"system": {"idleSeconds": -3}})", "system.idleSeconds: expected seconds of 0 or more"},
      {R"({"system": {"libraries": {"/x": "y"}}})", "system.libraries./x: expected an array of strings"},
      {R"({"displays": [{"id": 1}]})", "displays[0].bounds: missing"},
      {R"({"displays": [{"id": 1, "bounds": [0, 0, 10]}]})", "displays[0].bounds: expected [x, y, width, height]"},
      {R"({"displays": [{"id": 1, "bounds": [0,0,1,1], "main": true}, {"id": 2, "bounds": [1,0,1,1], "main": true}]})",
       "displays: more than one display is marked main"},
      {R"({"apps": [{"name": "A"}]})", "apps[0].pid: missing"},
      {R"({"apps": [{"pid": 5}, {"pid": 5}]})", "apps[1].pid: another app has this process id"},
      {R"({"apps": [{"pid": 5, "policy": "background"}]})",
       "apps[0].policy: expected \"regular\", \"accessory\" or \"prohibited\""},
      {R"({"apps": [{"pid": 5, "ax": {"children": [{"role": 3}]}}]})", "apps[0].ax.children[0].role: expected a string"},
      {R"({"apps": [{"pid": 5, "ax": {"children": [{"rol": "AXButton"}]}}]})",
       "apps[0].ax.children[0].rol: unknown key"},
      {R"({"apps": [{"pid": 5, "ax": {"children": [{"id": "a"}, {"id": "a"}]}}]})",
       "apps[0].ax.children[1].id: another element of this app has the id \"a\""},
      {R"({"apps": [{"pid": 5, "ax": {"attrs": {"AXFocusedWindow": {"ref": "nope"}}}}]})",
       "apps[0].ax.attrs.AXFocusedWindow: no element with id \"nope\""},
      {R"({"apps": [{"pid": 5, "ax": {"attrs": {"AXPosition": {"point": [1]}}}}]})",
       "apps[0].ax.attrs.AXPosition: unknown or malformed typed value \"point\""},
      {R"({"apps": [{"pid": 5, "ax": {"frame": [0, 0, 1, "x"]}}]})", "apps[0].ax.frame: expected [x, y, width, height]"},
      {R"({"windows": [{"number": 1, "owner": 5}]})", "windows[0].bounds: missing"},
      {R"({"windows": [{"number": 1, "owner": 5, "bounds": [0,0,1,1]}, {"number": 1, "owner": 5, "bounds": [0,0,1,1]}]})",
       "windows[1].number: another window has this number"},
  };
  for (const Case& c : cases) {
    sim::Desktop desktop;
    std::string error;
    EXPECT_FALSE(sim::loadScene(c.scene, 0, desktop, error)) << c.scene;
    EXPECT_EQ(error, c.error) << c.scene;
  }
}

TEST(SceneLoader, TheDemoDesktopLoads) {
  sim::Desktop desktop;
  std::string error;
  ASSERT_TRUE(sim::loadScene(sim::kDemoScene, 0, desktop, error)) << error;
  EXPECT_GE(desktop.apps.size(), 5u);
  EXPECT_FALSE(desktop.windows.empty());
}

TEST(SceneLoader, RelativeFactsCountFromTheLoadTime) {
  sim::Desktop desktop;
  std::string error;
  ASSERT_TRUE(sim::loadScene(R"({"system": {"idleSeconds": 12, "session": null}})", 1000, desktop, error));
  EXPECT_DOUBLE_EQ(desktop.system.lastInputTime, 988);
  EXPECT_FALSE(desktop.system.session.has_value());
}

}  // namespace
}  // namespace orvel::test
