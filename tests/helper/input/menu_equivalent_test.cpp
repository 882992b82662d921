// Finding and pressing the menu item that carries a command shortcut.
#include "input/menu_equivalent.h"

#include <gtest/gtest.h>

#include "ax/scene_elements.h"
#include "input/running_job.h"
#include "service/job_control.h"
#include "support/sim_fixture.h"

namespace orvel::test {
namespace {

// One app (pid 10) whose menu bar holds one menu with these items.
std::string menuScene(const std::string& items) {
  return R"({"apps": [{"pid": 10, "name": "Editor", "ax": {"children": [
      {"id": "bar", "role": "AXMenuBar", "children": [
        {"role": "AXMenuBarItem", "title": "Edit", "children": [
          {"role": "AXMenu", "children": [)" + items + "]}]}]}]}}]}";
}

// A menu item with a shortcut; `modifiers` < 0 leaves the modifiers attribute out.
std::string item(const std::string& id, const std::string& character, int modifiers, bool enabled = true,
                 bool pressable = true) {
  std::string attrs = R"({"AXMenuItemCmdChar": ")" + character + "\"";
  if (modifiers >= 0) attrs += R"(, "AXMenuItemCmdModifiers": )" + std::to_string(modifiers);
  attrs += "}";
  return R"({"id": ")" + id + R"(", "role": "AXMenuItem", "enabled": )" + (enabled ? "true" : "false") +
         R"(, "attrs": )" + attrs + R"(, "actions": )" + (pressable ? R"(["AXPress"])" : "[]") + "}";
}

std::string findIn(sim::SimPlatform& sim, const std::string& key, int mask) {
  MenuSearch search;
  search.deadline = clocks().mediaTime() + 1.5;
  return sceneIdOf(sim, findMenuItem(sceneElement(sim, 10, "bar"), key, mask, 0, search));
}

TEST(FindMenuItem, MatchesTheCharacterTheModifiersAndEnabledItemsOnly) {
  struct Case {
    const char* name;
    std::string items;
    const char* key;
    int mask;
    const char* found;
  };
  const Case cases[] = {
      {"cmd+shift+z skips an item without modifiers", item("plain", "Z", -1) + "," + item("redo", "Z", 1), "Z", 1,
       "redo"},
      {"cmd+shift+z: no item with modifiers 1", item("plain", "Z", -1) + "," + item("undo", "Z", 0), "Z", 1, ""},
      {"cmd+z: a missing modifiers value counts as 0", item("plain", "Z", -1) + "," + item("redo", "Z", 1), "Z", 0,
       "plain"},
      {"cmd+v: lower-case v with no modifiers", item("v", "v", -1), "V", 0, "v"},
      {"cmd+v: upper-case V with modifiers 0", item("V", "V", 0), "V", 0, "V"},
      {"cmd+v: not with modifiers 1", item("V", "V", 1), "V", 0, ""},
      {"a disabled item is skipped", item("off", "C", 0, false) + "," + item("on", "C", 0), "C", 0, "on"},
      {"cmd+alt+ctrl+k", item("k", "K", 6), "K", 6, "k"},
  };
  for (const Case& c : cases) {
    auto& sim = useScene(menuScene(c.items));
    RunningJob job(1);
    EXPECT_EQ(findIn(sim, c.key, c.mask), c.found) << c.name;
  }
}

TEST(FindMenuItem, SearchesSixLevelsBelowTheMenuBarAndAtMost1500Elements) {
  struct Case {
    const char* name;
    std::string items;
    const char* found;
  };
  std::string many;
  for (int i = 0; i < 1497; ++i) many += item("x" + std::to_string(i), "X", 0) + ",";
  // The bar's item, its menu, then these: the target is element 1500, or 1501 with one more.
  const Case cases[] = {
      {"at depth 6", nestedInGroups(3, item("deep", "K", 0)), "deep"},
      {"at depth 7", nestedInGroups(4, item("deep", "K", 0)), ""},
      {"the 1500th element", many + item("k", "K", 0), "k"},
      {"the 1501st element", many + item("y", "Y", 0) + "," + item("k", "K", 0), ""},
  };
  for (const Case& c : cases) {
    auto& sim = useScene(menuScene(c.items));
    RunningJob job(1);
    EXPECT_EQ(findIn(sim, "K", 0), c.found) << c.name;
  }
}

TEST(PressMenuEquivalent, AnswersForEachOutcome) {
  struct Case {
    const char* name;
    std::string scene;
    const char* combo;
    MenuPress result;
    bool searched;
  };
  const std::string noBar = R"({"apps": [{"pid": 10, "name": "Editor", "ax": {}}]})";
  const Case cases[] = {
      {"ctrl+c is no command shortcut", menuScene(item("c", "C", 4)), "ctrl+c", kMenuNotPressed, false},
      {"cmd+enter names no character", menuScene(item("c", "C", 0)), "cmd+enter", kMenuNotPressed, false},
      {"a lone character", menuScene(item("c", "C", 0)), "c", kMenuNotPressed, false},
      {"found and pressed", menuScene(item("c", "C", 0)), "CMD+C", kMenuPressed, true},
      {"fn adds nothing", menuScene(item("c", "C", 0)), "cmd+fn+c", kMenuPressed, true},
      {"the press fails", menuScene(item("c", "C", 0, true, false)), "cmd+c", kMenuPressFailed, true},
      {"no such item", menuScene(item("c", "C", 0)), "cmd+d", kMenuNotPressed, true},
      {"no menu bar", noBar, "cmd+c", kMenuNotPressed, true},
  };
  for (const Case& c : cases) {
    auto& sim = useScene(c.scene);
    RunningJob job(1);
    EXPECT_EQ(pressMenuEquivalent(10, c.combo), c.result) << c.name;
    std::uint64_t calls = sim.withDesktop([](sim::Desktop& d) { return d.app(10)->axCalls; });
    EXPECT_EQ(calls > 0, c.searched) << c.name;
  }
}

TEST(PressMenuEquivalent, ACancelStopsTheSearchAndNothingIsSent) {
  std::string many;
  for (int i = 0; i < 1000; ++i) many += item("x" + std::to_string(i), "X", 0) + ",";
  auto& sim = useScene(menuScene(many + item("c", "C", 0)));
  RunningJob job(3);
  cancelJob(3);
  MenuPress result = pressMenuEquivalent(10, "cmd+c");
  EXPECT_EQ(result, kMenuInterrupted);
  // Stopped at the first element rather than after reading the thousand items.
  EXPECT_LT(sim.withDesktop([](sim::Desktop& d) { return d.app(10)->axCalls; }), 10u);
  ErrorValue error = menuFailedError(result, "cmd+c");
  EXPECT_EQ(error.code, "cancelled");
  EXPECT_EQ(error.message, "stopped while looking for the menu item; nothing was sent");
}

TEST(MenuFailedError, AFailedPressSaysItMayHaveRun) {
  ErrorValue error = menuFailedError(kMenuPressFailed, "cmd+s");
  EXPECT_EQ(error.code, "internal");
  EXPECT_EQ(error.message,
            "The app's menu item for cmd+s didn't confirm it ran; it may or may not have happened, so look before "
            "trying again");
}

}  // namespace
}  // namespace orvel::test
