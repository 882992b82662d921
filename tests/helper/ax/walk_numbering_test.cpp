// Which elements of a walked window get a number, and what a secure field gives away.
#include <gtest/gtest.h>

#include "ax/walk.h"
#include "ax/walk_scene.h"

namespace orvel::test {
namespace {

TEST(WalkNumbering, NumbersWhatTheAssistantMayActOn) {
  struct Case {
    const char* name;
    const char* children;  // the element titled "T" is the one judged
    bool numbered;
  };
  // A text or search field is numbered when AXValue is settable or it can be pressed, unless its
  // parent is a row or cell. Only the direct parent counts, not a row two levels up. A group needs
  // an action besides AXScrollToVisible and AXShowMenu. Buttons and rows are numbered without
  // actions, static text and scroll bars never are, and an element with no readable role is
  // numbered for its action.
  const Case cases[] = {
      {"settable text field", R"({"role": "AXTextField", "title": "T", "settable": ["AXValue"]})", true},
      {"pressable text field", R"({"role": "AXTextField", "title": "T", "actions": ["AXPress"]})", true},
      {"text field neither settable nor pressable", R"({"role": "AXTextField", "title": "T"})", false},
      {"settable text field in a row",
       R"({"role": "AXRow", "children": [{"role": "AXTextField", "title": "T", "settable": ["AXValue"]}]})", false},
      {"pressable search field in a cell",
       R"({"role": "AXCell", "children": [{"role": "AXSearchField", "title": "T", "actions": ["AXPress"]}]})", false},
      {"text field in a group in a row: its parent is the group",
       R"({"role": "AXRow", "children": [{"role": "AXGroup", "children": [
           {"role": "AXTextField", "title": "T", "settable": ["AXValue"]}]}]})", true},
      {"group with passive actions only", R"({"role": "AXGroup", "title": "T",
         "actions": ["AXScrollToVisible", "AXShowMenu"]})", false},
      {"group that can also be pressed", R"({"role": "AXGroup", "title": "T",
         "actions": ["AXScrollToVisible", "AXShowMenu", "AXPress"]})", true},
      {"group without actions", R"({"role": "AXGroup", "title": "T"})", false},
      {"button without actions", R"({"role": "AXButton", "title": "T"})", true},
      {"row", R"({"role": "AXRow", "title": "T"})", true},
      {"static text that claims an action", R"({"role": "AXStaticText", "title": "T", "actions": ["AXPress"]})",
       false},
      {"scroll bar that claims an action", R"({"role": "AXScrollBar", "title": "T", "actions": ["AXIncrement"]})",
       false},
      {"unreadable role with an action", R"({"title": "T", "actions": ["AXPress"]})", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& sim = useScene(windowScene(c.children));
    NodeWalk walk = walkWindow(sim, 10, "w");
    const ElementRecord* record = recordNamed(walk, "T");
    ASSERT_NE(record, nullptr);
    // Numbers start at 1, so the name of element n sits at index n - 1 of names.
    EXPECT_EQ(record->n != 0, c.numbered);
    if (record->n) {
      EXPECT_EQ(walk.names[static_cast<std::size_t>(record->n - 1)], "T");
    }
    EXPECT_FALSE(walk.cut);
  }
}

TEST(WalkNumbering, NumbersFollowWalkOrderAndTheListsStayInStep) {
  auto& sim = useScene(windowScene(R"(
      {"id": "a", "role": "AXButton", "title": "A", "description": "first"},
      {"role": "AXGroup", "children": [{"id": "b", "role": "AXCheckBox", "placeholder": "B"}]},
      {"id": "c", "role": "AXLink", "description": "C"})"));
  // The group is walked but not numbered, so only three of the five records get numbers.
  NodeWalk walk = walkWindow(sim, 10, "w");
  ASSERT_EQ(walk.elements.size(), 3u);
  EXPECT_EQ(walk.roles, (std::vector<std::string>{"AXButton", "AXCheckBox", "AXLink"}));
  // Without a title, the checkbox is named by its placeholder, and the link is named by its
  // description, which also stays its description. A missing description is kept as "" so the
  // lists keep one entry per number.
  EXPECT_EQ(walk.names, (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(walk.descs, (std::vector<std::string>{"first", "", "C"}));
  for (std::size_t i = 0; i < 3; ++i) {
    // elements keeps walk order, so the i-th entry is the element whose scene id is a, b or c.
    EXPECT_EQ(sceneIdOf(sim, walk.elements[i]), std::string(1, static_cast<char>('a' + i)));
  }
  std::vector<std::int32_t> numbers;
  for (const ElementRecord& r : walk.nodes) numbers.push_back(r.n);
  // The window and the group hold 0; the other records count up in walk order.
  EXPECT_EQ(numbers, (std::vector<std::int32_t>{0, 1, 0, 2, 3}));
  // labels holds one entry per record, numbered or not.
  EXPECT_EQ(walk.labels.size(), walk.nodes.size());
}

TEST(WalkNumbering, ASecureFieldIsNumberedButGivesNothingAway) {
  struct Case {
    const char* name;
    const char* field;
  };
  // The field is secure either by its role or by its subrole; the second case also makes its value
  // settable.
  const Case cases[] = {
      {"secure role", R"("role": "AXSecureTextField")"},
      {"secure subrole of a settable text field", R"("role": "AXTextField", "subrole": "AXSecureTextField",
         "settable": ["AXValue"])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& sim = useScene(windowScene(std::string(R"({"id": "pw", )") + c.field + R"(,
        "title": "Password", "value": "hunter2", "description": "secret", "placeholder": "type it",
        "actions": ["AXPress", "AXConfirm"],
        "children": [{"role": "AXStaticText", "value": "hunter2"}]})"));
    NodeWalk walk = walkWindow(sim, 10, "w");
    // The static text child, which repeats the value, is never reached, so the walk holds only the
    // window and the field.
    ASSERT_EQ(walk.nodes.size(), 2u) << "the field's child is not read";
    const ElementRecord& field = walk.nodes[1];
    EXPECT_EQ(field.n, 1);
    EXPECT_FALSE(field.name);
    EXPECT_FALSE(field.value);
    EXPECT_FALSE(field.desc);
    // The field still gets number 1, but its name, value and description stay empty and its two
    // actions are dropped.
    EXPECT_TRUE(field.actions.empty());
    ASSERT_EQ(walk.elements.size(), 1u);
    // names and descs still get an entry for the field, an empty one, so they stay in step with
    // elements.
    EXPECT_EQ(walk.names[0], "");
    EXPECT_EQ(walk.descs[0], "");
    EXPECT_EQ(labelOf(walk, 1), LabelPair("", ""));
    // 3 is the length of the window's title "Doc"; none of the field's texts is counted.
    EXPECT_EQ(walk.chars, 3u) << "only the window's title counts";
  }
}

}  // namespace
}  // namespace orvel::test
