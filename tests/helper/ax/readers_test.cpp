// The small accessibility readers give their empty result for anything missing or ill-typed.
#include "ax/readers.h"

#include <gtest/gtest.h>

#include "ax/scene_elements.h"
#include "support/sim_fixture.h"

namespace orvel::test {
namespace {

// One application, pid 10, whose windows and fields each hold a value or attribute of a different
// kind, reached by id through sceneElement. "blank" sets minimized false while its AXMinimized
// attribute is the text "true", and "untitled" gives AXMinimized as the number 1.
constexpr const char* kFields = R"({"apps": [{"pid": 10, "name": "Editor", "ax": {"children": [
  {"id": "titled", "role": "AXWindow", "title": "Doc", "frame": [10, 20, 300, 200], "minimized": true,
   "children": [
     {"id": "integer", "role": "AXTextField", "value": 42},
     {"id": "real", "role": "AXTextField", "value": 12.5},
     {"id": "empty", "role": "AXTextField", "value": ""},
     {"id": "text", "role": "AXTextField", "value": "hi"},
     {"id": "point", "role": "AXTextField", "value": {"point": [1, 2]}},
     {"id": "flag", "role": "AXCheckBox", "value": true},
     {"id": "none", "role": "AXTextField"},
     {"id": "badSize", "role": "AXGroup", "attrs": {"AXPosition": {"point": [1, 2]}, "AXSize": "big"}},
     {"id": "noSize", "role": "AXGroup", "attrs": {"AXPosition": {"point": [1, 2]}}}
   ]},
  {"id": "untitled", "role": "AXWindow", "attrs": {"AXMinimized": 1}},
  {"id": "blank", "role": "AXWindow", "title": "", "minimized": false, "attrs": {"AXMinimized": "true"}},
  {"id": "numericTitle", "role": "AXWindow", "attrs": {"AXTitle": 7}}
]}}]})";

// axString returns any string of one or more characters unchanged, whitespace included. It gives
// nullopt for the empty string and for every other kind of value: a URL, an integer or an empty
// Value.
TEST(AxReaders, AStringIsPresentWithOneCharacterEvenWhenBlank) {
  EXPECT_EQ(axString(Value::string("")), std::nullopt);
  EXPECT_EQ(axString(Value::string(" ")), " ");
  EXPECT_EQ(axString(Value::string("\t")), "\t");
  EXPECT_EQ(axString(Value::string("Doc")), "Doc");
  EXPECT_EQ(axString(Value::url("https://example.com")), std::nullopt);
  EXPECT_EQ(axString(Value::integer(3)), std::nullopt);
  EXPECT_EQ(axString(Value()), std::nullopt);
}

// An element without a title, with an empty one or with the number 7 in AXTitle all read as ""
// rather than failing, and so does an empty reference.
TEST(AxReaders, WindowTitleIsEmptyWithoutAStringTitle) {
  auto& sim = useScene(kFields);
  EXPECT_EQ(windowTitleOf(sceneElement(sim, 10, "titled")), "Doc");
  for (const char* id : {"untitled", "blank", "numericTitle"}) {
    EXPECT_EQ(windowTitleOf(sceneElement(sim, 10, id)), "") << id;
  }
  EXPECT_EQ(windowTitleOf(ElementRef()), "");
}

// Unlike axString, axValueText keeps an empty string as "". Integers and reals are written out, 42
// as "42" and 12.5 as "12.5". A point, a missing value and a window without one give nullopt.
TEST(AxReaders, ValueTextWritesNumbersAndKeepsStrings) {
  auto& sim = useScene(kFields);
  struct Case {
    const char* id;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {"integer", "42"}, {"real", "12.5"}, {"empty", ""},           {"text", "hi"},
      {"point", std::nullopt}, {"none", std::nullopt}, {"titled", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(axValueText(sceneElement(sim, 10, c.id)), c.text) << c.id;
  }
  EXPECT_TRUE(axValueRaw(sceneElement(sim, 10, "point")).isNull());
  EXPECT_EQ(axValueText(ElementRef()), std::nullopt);
}

// Only "titled", whose minimized is the boolean true, counts as minimized; "numericTitle" gives no
// minimized state at all.
TEST(AxReaders, MinimizedOnlyForABooleanTrue) {
  auto& sim = useScene(kFields);
  EXPECT_TRUE(axWindowMinimized(sceneElement(sim, 10, "titled")));
  for (const char* id : {"untitled" /* the number 1 */, "blank" /* the text "true" */, "numericTitle"}) {
    EXPECT_FALSE(axWindowMinimized(sceneElement(sim, 10, id))) << id;
  }
}

// axFrame fills `frame` and returns true only when both AXPosition and AXSize read as the right
// kinds. A size given as text, a missing size and an element with neither all return false.
TEST(AxReaders, FrameNeedsAPositionAndASize) {
  auto& sim = useScene(kFields);
  Rect frame;
  ASSERT_TRUE(axFrame(sceneElement(sim, 10, "titled"), frame));
  EXPECT_EQ(frame, (Rect{10, 20, 300, 200}));
  for (const char* id : {"badSize", "noSize", "none"}) {
    EXPECT_FALSE(axFrame(sceneElement(sim, 10, id), frame)) << id;
  }
}

}  // namespace
}  // namespace orvel::test
