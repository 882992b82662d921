// Re-reading a live element's identity gives exactly what the walk recorded for it.
#include "ax/identity.h"

#include <gtest/gtest.h>

#include "ax/walk.h"
#include "ax/walk_scene.h"

namespace orvel::test {
namespace {

// The name falls back from an empty title to the placeholder. Secure text fields, whether by role
// or by subrole, give an empty name and description. A numeric title reads as its digits. Without
// a role, or with an empty role, the result is false and name and description are left untouched.
TEST(AxIdentity, ReadsRoleNameAndDescriptionAsTheWalkRecordsThem) {
  struct Case {
    const char* element;
    bool readable;
    std::optional<std::string> role;
    std::string name, description;
  };
  const Case cases[] = {
      {R"("role": "AXButton", "title": "Save", "description": "saves")", true, "AXButton", "Save", "saves"},
      {R"("role": "AXTextField", "placeholder": "Search")", true, "AXTextField", "Search", ""},
      {R"("role": "AXTextField", "title": "", "description": "", "placeholder": "Search")", true, "AXTextField",
       "Search", ""},
      {R"("role": "AXSecureTextField", "title": "pw", "description": "secret")", true, "AXSecureTextField", "", ""},
      {R"("role": "AXTextField", "subrole": "AXSecureTextField", "placeholder": "pw")", true, "AXTextField", "", ""},
      {R"("role": "AXButton", "attrs": {"AXTitle": 7})", true, "AXButton", "7", ""},
      {R"("title": "no role")", false, std::nullopt, "untouched", "untouched"},
      {R"("role": "", "title": "empty role")", false, std::nullopt, "untouched", "untouched"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    auto& sim = useScene(windowScene(std::string(R"({"id": "e", )") + c.element + "}"));
    std::optional<std::string> role;
    std::string name = "untouched", description = "untouched";
    EXPECT_EQ(axIdentity(sceneElement(sim, 10, "e"), role, name, description), c.readable);
    EXPECT_EQ(role, c.role);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(description, c.description);
  }
}

// Both name and description are cut to 200 characters. The description is rich text, which reads
// as its plain string.
TEST(AxIdentity, CutsNameAndDescriptionTo200) {
  const std::string longText(250, 'p');
  auto& sim = useScene(windowScene(R"({"id": "e", "role": "AXTextField", "placeholder": ")" + longText +
                                   R"(", "attrs": {"AXDescription": {"rich": ")" + longText + R"("}}})"));
  std::optional<std::string> role;
  std::string name, description;
  ASSERT_TRUE(axIdentity(sceneElement(sim, 10, "e"), role, name, description));
  EXPECT_EQ(name, std::string(200, 'p'));
  EXPECT_EQ(description, std::string(200, 'p'));
}

TEST(AxIdentity, AGoneElementHasNoIdentity) {
  auto& sim = useScene(windowScene(R"({"id": "e", "role": "AXButton"})"));
  ElementRef element = sceneElement(sim, 10, "e");
  // Erasing the element from its app after the reference was taken leaves that reference pointing
  // at nothing.
  sim.withDesktop([](sim::Desktop& d) { d.app(10)->elements.erase(d.app(10)->ids.at("e")); });
  std::optional<std::string> role = "before";
  std::string name = "untouched", description = "untouched";
  // A gone element gives false and does not write the name.
  EXPECT_FALSE(axIdentity(element, role, name, description));
  EXPECT_EQ(name, "untouched");
}

// Seven elements are numbered: the button, the two text fields, the group, the two rows at indices
// 4 and 5, and the link. The table, the cells and the static text are not among them.
TEST(AxIdentity, EveryNumberedElementOfAWalkReadsBackAsRecorded) {
  auto& sim = useScene(windowScene(R"(
      {"role": "AXButton", "title": "OK", "description": "confirms"},
      {"role": "AXTextField", "placeholder": "Name", "settable": ["AXValue"], "value": "Ada"},
      {"role": "AXSecureTextField", "title": "pw", "description": "x"},
      {"role": "AXGroup", "description": "pressable", "actions": ["AXPress"]},
      {"role": "AXTable", "children": [
        {"role": "AXRow", "children": [{"role": "AXCell", "children": [{"role": "AXStaticText", "value": "row one"}]}]},
        {"role": "AXRow", "children": [{"role": "AXCell", "description": "cell two"}]}]},
      {"role": "AXLink", "attrs": {"AXTitle": {"url": "https://a.example/"}}})"));
  NodeWalk walk = walkWindow(sim, 10, "w");
  ASSERT_EQ(walk.elements.size(), 7u);
  for (std::size_t i = 0; i < walk.elements.size(); ++i) {
    SCOPED_TRACE(i);
    std::optional<std::string> role;
    std::string name, description;
    ASSERT_TRUE(axIdentity(walk.elements[i], role, name, description));
    // The walk names an unnamed row by its label, so the check does the same before comparing. Row
    // one takes its label from the static text in its cell, and row two from its cell's
    // description.
    if (name.empty() && role == "AXRow") name = axRowLabel(walk.elements[i]);
    EXPECT_EQ(role, walk.roles[i]);
    EXPECT_EQ(name, walk.names[i]);
    EXPECT_EQ(description, walk.descs[i]);
  }
  EXPECT_EQ(walk.names[4], "row one");
  EXPECT_EQ(walk.names[5], "cell two");
}

}  // namespace
}  // namespace orvel::test
