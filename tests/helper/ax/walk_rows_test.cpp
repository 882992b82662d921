// Table rows without a name of their own are named after their descendants, the same way by the
// walk and by the live reader.
#include <gtest/gtest.h>

#include "ax/identity.h"
#include "ax/walk.h"
#include "ax/walk_scene.h"

namespace orvel::test {
namespace {

std::string groups(int count, const std::string& first = R"({"role": "AXGroup"})") {
  std::string out = first;
  for (int i = 1; i < count; ++i) out += R"(, {"role": "AXGroup"})";
  return out;
}

TEST(RowLabels, ARowIsNamedAfterTheFirstLabelUpToThreeLevelsBelowIt) {
  struct Case {
    const char* name;
    std::string row;  // the row's own keys after its role
    std::string label;
  };
  const std::string text200 = std::string(199, 'a') + "\xF0\x9F\x98\x80";  // 201 units: the emoji is left out
  const Case cases[] = {
      {"static text three levels down", R"("children": [{"role": "AXCell", "children": [{"role": "AXGroup",
         "children": [{"role": "AXStaticText", "value": "three"}]}]}])", "three"},
      {"a label four levels down only", R"("children": [{"role": "AXCell", "children": [{"role": "AXGroup",
         "children": [{"role": "AXGroup", "children": [{"role": "AXStaticText", "value": "four"}]}]}]}])", ""},
      {"four levels down, a description within three", R"("children": [{"role": "AXCell", "description": "cell",
         "children": [{"role": "AXGroup", "children": [{"role": "AXGroup", "children": [
           {"role": "AXStaticText", "value": "four"}]}]}]}])", "cell"},
      {"the first description is the fallback", R"("children": [{"role": "AXGroup", "description": "one"},
         {"role": "AXGroup", "description": "two"}])", "one"},
      {"a text field's value", R"("children": [{"role": "AXCell", "children": [
         {"role": "AXTextField", "value": "typed"}]}])", "typed"},
      {"a title after a description", R"("children": [{"role": "AXGroup", "description": "d"},
         {"role": "AXButton", "title": "Go"}])", "Go"},
      {"a button's value is no label", R"("children": [{"role": "AXButton", "value": "v", "description": "d"}])",
       "d"},
      {"a secure field gives nothing", R"("children": [{"role": "AXSecureTextField", "title": "pw",
         "description": "secret"}, {"role": "AXStaticText", "value": "after"}])", "after"},
      {"the thirteenth record would carry the label", R"("children": [)" +
         groups(12, R"({"role": "AXGroup", "description": "fallback"})") +
         R"(, {"role": "AXStaticText", "value": "late"}])", "fallback"},
      {"the twelfth record carries the label", R"("children": [)" + groups(11) +
         R"(, {"role": "AXStaticText", "value": "in time"}])", "in time"},
      {"a label is cut to 200", R"("children": [{"role": "AXStaticText", "value": ")" + text200 + R"("}])",
       std::string(199, 'a')},
      {"a row with a name of its own keeps it", R"("title": "own", "children": [
         {"role": "AXStaticText", "value": "child"}])", "own"},
      {"a row named by its placeholder keeps it", R"("placeholder": "hint", "children": [
         {"role": "AXStaticText", "value": "child"}])", "hint"},
      {"no descendants", R"("children": [])", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A following sibling's text must never name the row.
    auto& sim = useScene(windowScene(R"({"id": "row", "role": "AXRow", )" + c.row + R"(},
        {"role": "AXRow", "children": [{"role": "AXStaticText", "value": "sibling"}]})"));
    NodeWalk walk = walkWindow(sim, 10, "w");
    ASSERT_FALSE(walk.elements.empty());
    ASSERT_EQ(sceneIdOf(sim, walk.elements[0]), "row");
    EXPECT_EQ(walk.names[0], c.label) << "walk";
    EXPECT_EQ(walk.nodes[1].name, c.label == "own" ? std::optional<std::string>("own") : std::nullopt)
        << "the row's record is not changed";
    // The live reader gives the label for a row without a name of its own.
    if (c.label != "own" && c.label != "hint") {
      EXPECT_EQ(axRowLabel(sceneElement(sim, 10, "row")), c.label) << "axRowLabel";
    }
  }
}

TEST(RowLabels, OnlyNumberedRowsAreRenamedAndNestedRowsGetTheirOwnLabels) {
  auto& sim = useScene(windowScene(R"(
      {"id": "outer", "role": "AXRow", "children": [
        {"id": "inner", "role": "AXRow", "children": [{"role": "AXStaticText", "value": "inner text"}]},
        {"role": "AXStaticText", "value": "outer text"}]})"));
  NodeWalk walk = walkWindow(sim, 10, "w");
  ASSERT_EQ(walk.names.size(), 2u);
  // The outer row's first label lies inside the inner row, two levels below it.
  EXPECT_EQ(walk.names, (std::vector<std::string>{"inner text", "inner text"}));
}

TEST(RowLabels, TheLiveReaderCountsEveryEntryItTakesOffTheStack) {
  // Twelve unreadable entries (elements that are gone) use up the search before the label.
  std::string gone;
  for (int i = 0; i < 12; ++i) gone += R"({"ref": null}, )";
  auto& sim = useScene(windowScene(R"({"id": "row", "role": "AXRow", "attrs": {"AXChildren": [)" + gone +
                                   R"({"ref": "label"}]}}, {"id": "label", "role": "AXStaticText", "value": "x"})"));
  EXPECT_EQ(axRowLabel(sceneElement(sim, 10, "row")), "");
}

}  // namespace
}  // namespace orvel::test
