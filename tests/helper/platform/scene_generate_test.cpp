// Generated tables and slow elements of the simulated desktop.
#include "platform/sim/scene_generate.h"

#include <gtest/gtest.h>

#include "ax/readers.h"
#include "ax/scene_elements.h"
#include "platform/accessibility.h"
#include "platform/sim/scene_loader.h"
#include "support/sim_fixture.h"

namespace orvel::test {
namespace {

TEST(SceneGenerate, ATableOfRowsAndCellsFollowsTheElementsOwnChildren) {
  auto& sim = useScene(R"({"apps": [{"pid": 10, "ax": {"children": [{"id": "w", "role": "AXWindow", "children": [
      {"id": "t", "role": "AXTable", "frame": [100, 50, 300, 400], "generate": {"rows": 3, "cells": 2},
       "children": [{"id": "header", "role": "AXGroup"}]}]}]}}]})");
  // The table sits at x 100, y 50, 300 wide. The generate request adds 3 rows of 2 cells to it.
  ElementRef table = sceneElement(sim, 10, "t");
  ValueList rows = childrenOf(table);
  // The generated rows come after the table's own child: 1 header + 3 rows = 4.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(sceneIdOf(sim, *rows[0].asElement()), "header");
  EXPECT_EQ(sceneIdOf(sim, *rows[3].asElement()), "t.r3");
  ElementRef cell = sceneElement(sim, 10, "t.r3c2");
  EXPECT_EQ(axRole(cell), "AXCell");
  Rect frame;
  ASSERT_TRUE(axFrame(cell, frame));
  // The two cells split the 300 width: 150 each, so cell 2 starts at 100 + 150 = 250. Row 3's y of
  // 90 fits 20-high rows stacked from the table's top: 50 + 2×20.
  EXPECT_EQ(frame, (Rect{250, 90, 150, 20}));
  // Each cell holds a text element whose id adds "t" to the cell's id, whose value is the cell's
  // own row-and-cell name, and whose parent is that cell.
  ElementRef text = sceneElement(sim, 10, "t.r3c2t");
  EXPECT_EQ(axString(axAttribute(text, "AXValue")), "r3c2");
  EXPECT_EQ(axElementAttribute(text, "AXParent"), cell);
  EXPECT_EQ(axRole(sceneElement(sim, 10, "t.r1")), "AXRow");
}

TEST(SceneGenerate, MalformedRequestsAreRefusedAtTheirPlace) {
  struct Case {
    const char* generate;
    const char* error;
  };
  const Case cases[] = {
      {R"({"rows": -1})", "apps[0].ax.children[0].generate.rows: expected an integer >= 0"},
      {R"({"rows": 2, "colour": 1})", "apps[0].ax.children[0].generate.colour: unknown key"},
      {R"({"rows": 2000000, "cells": 1})", "apps[0].ax.children[0].generate: more than 2000000 elements"},
      {R"({"rows": 18446744073709551615, "cells": 18446744073709551615})",
       "apps[0].ax.children[0].generate: more than 2000000 elements"},
      {R"({"delay": -1})", "apps[0].ax.children[0].generate.delay: expected seconds >= 0"},
      {"[]", "apps[0].ax.children[0].generate: expected an object"},
  };
  for (const Case& c : cases) {
    sim::Desktop desktop;
    std::string error;
    std::string scene = std::string(R"({"apps": [{"pid": 10, "ax": {"children": [{"id": "t", "generate": )") +
                        c.generate + "}]}}]}";
    // Each case loads into a fresh Desktop, so one refusal leaves nothing behind for the next.
    EXPECT_FALSE(sim::loadScene(scene, 0, desktop, error)) << c.generate;
    EXPECT_EQ(error, c.error);
  }
  sim::Desktop desktop;
  std::string error;
  // A generated id that an explicit sibling already uses is refused at the generating element's
  // place.
  EXPECT_FALSE(sim::loadScene(R"({"apps": [{"pid": 10, "ax": {"children": [{"id": "t", "generate": {"rows": 1}},
      {"id": "t.r1"}]}}]})", 0, desktop, error));
  EXPECT_EQ(error, "apps[0].ax.children[0].generate: the generated id \"t.r1\" is taken");
}

TEST(SceneGenerate, ASlowElementAnswersUnlessItsDelayReachesTheTimeout) {
  struct Case {
    double delay;
    float timeout;
    AXError result;
  };
  // A delay under the timeout answers normally. A 0.2 s delay against a 0.1 s timeout gives
  // kAXErrorCannotComplete.
  const Case cases[] = {
      {0.02, 1.0f, kAXErrorSuccess},
      {0.2, 0.1f, kAXErrorCannotComplete},
  };
  for (const Case& c : cases) {
    auto& sim = useScene(R"({"apps": [{"pid": 10, "ax": {"children": [
        {"id": "slow", "role": "AXButton", "actions": ["AXPress"], "delay": )" + std::to_string(c.delay) + "}]}}]}");
    ElementRef slow = sceneElement(sim, 10, "slow");
    // The timeout is set on this element alone, before any call to it.
    accessibility().axSetMessagingTimeout(slow, c.timeout);
    Value role;
    std::vector<Value> values;
    std::vector<std::string> actions;
    bool settable = false;
    // All four calls are expected to give the same result for each case, so each one waits out the
    // element's delay.
    EXPECT_EQ(accessibility().axCopyAttributeValue(slow, "AXRole", role), c.result);
    EXPECT_EQ(accessibility().axCopyMultipleAttributeValues(slow, {"AXRole"}, values), c.result);
    EXPECT_EQ(accessibility().axCopyActionNames(slow, actions), c.result);
    EXPECT_EQ(accessibility().axIsAttributeSettable(slow, "AXValue", settable), c.result);
  }
}

}  // namespace
}  // namespace orvel::test
