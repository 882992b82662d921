// The walk's element records as the "nodes" of a look reply.
#include <gtest/gtest.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "ax/walk_scene.h"
#include "observe/nodes_json.h"

namespace orvel::test {
namespace {

TEST(NodesJson, MembersAreWrittenOnlyWhenTheyHoldSomething) {
  // Three children go under windowScene's window: a search field with most members set, a checkbox
  // whose state exists only as raw attrs holding a string, 1 and 0, and an element whose AXRole is
  // empty.
  auto& sim = useScene(windowScene(R"(
      {"role": "AXTextField", "subrole": "AXSearchField", "value": "", "placeholder": "Search",
       "focused": true, "selected": true, "enabled": false, "frame": [10, 10, 100, 20],
       "actions": ["AXPress", "AXShowMenu"]},
      {"role": "AXCheckBox", "title": "Bold", "description": "", "placeholder": "shown",
       "attrs": {"AXFocused": "yes", "AXEnabled": 1, "AXSelected": 0}},
      {"attrs": {"AXRole": ""}})"));
  NodeWalk walk = walkWindow(sim, 10, "w");
  // Four records: the window at depth 0 and its three children at depth 1.
  ASSERT_EQ(walk.nodes.size(), 4u);
  rapidjson::Document doc;
  rapidjson::Value nodes = nodesJson(walk.nodes, doc.GetAllocator());
  auto json = [&](rapidjson::SizeType i) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    nodes[i].Accept(writer);
    return std::string(buffer.GetString());
  };
  // Only the text field and the checkbox get an "n", numbered 1 and 2; the window and the
  // role-less element get none.
  EXPECT_EQ(json(0), R"({"d":0,"role":"AXWindow","name":"Doc"})");
  // "value" is kept even when empty, the placeholder is written as "desc", and "at" is the frame's
  // centre: 10 + 100 / 2 = 60 and 10 + 20 / 2 = 20.
  EXPECT_EQ(json(1), R"({"d":1,"role":"AXTextField","sub":"AXSearchField","value":"","desc":"Search",)"
                     R"("focused":true,"selected":true,"enabled":false,"at":[60,20],)"
                     R"("actions":["AXPress","AXShowMenu"],"n":1})");
  // The empty description is dropped and the placeholder fills "desc". The attrs "yes", 1 and 0
  // add no focused, enabled or selected members.
  EXPECT_EQ(json(2), R"({"d":1,"role":"AXCheckBox","name":"Bold","desc":"shown","n":2})");
  // An empty AXRole is written as AXUnknown.
  EXPECT_EQ(json(3), R"({"d":1,"role":"AXUnknown"})");
}

}  // namespace
}  // namespace orvel::test
