// The command-line text walk of one window: what it collects, what it leaves out, where it stops.
#include "service/tools/text_walk.h"

#include <gtest/gtest.h>

#include "ax/scene_elements.h"
#include "support/sim_fixture.h"

namespace orvel::test {
namespace {

// Process 10 with window "w" (frame 0 0 400 300, title "Doc") holding `children`.
std::string textScene(const std::string& children, const std::string& appKeys = "") {
  // `appKeys` is spliced in before "children", so a non-empty value must end with a comma, as the
  // settable string used below does.
  return R"({"apps": [{"pid": 10, "name": "Editor", "ax": {)" + appKeys + R"("children": [
      {"id": "w", "role": "AXWindow", "title": "Doc", "frame": [0, 0, 400, 300], "children": [)" +
         children + "]}]}}]}";
}

// This is the same frame as window w; `windowText` gets it together with the pid.
const Rect kFrame{0, 0, 400, 300};

// Window title first, then the button's title and description, while its empty value is skipped.
// The group's numeric value is skipped but its child's text is kept. A secure field and everything
// under it, and a field with the secure subrole, add nothing. The ftp page adds its description
// and the https page its title. The http page adds no text. The non-string AXTitle is ignored and
// the value is used.
TEST(TextWalk, CollectsValuesTitlesAndDescriptionsInWalkOrder) {
  useScene(textScene(R"(
      {"role": "AXButton", "title": "OK", "description": "confirms", "value": ""},
      {"role": "AXGroup", "value": 7, "children": [{"role": "AXStaticText", "value": "inside"}]},
      {"role": "AXSecureTextField", "value": "hunter2", "children": [{"role": "AXStaticText", "value": "leak"}]},
      {"role": "AXTextField", "subrole": "AXSecureTextField", "title": "pw"},
      {"role": "AXWebArea", "url": "ftp://files.example/", "description": "ftp page"},
      {"role": "AXWebArea", "url": "https://b.example/", "title": "page"},
      {"role": "AXWebArea", "url": "http://c.example/"},
      {"role": "AXStaticText", "attrs": {"AXTitle": {"rich": "rich"}}, "value": "plain"})"));
  WindowText text = windowText(10, kFrame);
  EXPECT_EQ(text.title, "Doc");
  // Only strings count as text; an empty string is no text.
  EXPECT_EQ(text.texts, (std::vector<std::string>{"Doc", "OK", "confirms", "inside", "ftp page", "page", "plain"}));
  // The url becomes the https page's address; neither the ftp nor the http web area sets it.
  EXPECT_EQ(text.url, "https://b.example/");
  EXPECT_FALSE(text.cut);
}

// "at 120" sits at the deepest level still walked, while "at 121" is one level deeper and is left
// out. When that happens cut is set, but the walk goes on to the sibling "after", which becomes
// the last text. `texts[0]` is the window title, so "top" is at index 1.
TEST(TextWalk, ATreeDeeperThan120ReportsACutWithTheTextsItCollected) {
  std::string deep = R"({"role": "AXStaticText", "value": "at 120"})";
  for (int i = 0; i < 119; ++i) deep = R"({"role": "AXGroup", "children": [)" + deep + "]}";
  std::string tooDeep = R"({"role": "AXStaticText", "value": "at 121"})";
  for (int i = 0; i < 120; ++i) tooDeep = R"({"role": "AXGroup", "children": [)" + tooDeep + "]}";
  struct Case {
    std::string children;
    bool cut;
  };
  const Case cases[] = {
      {R"({"role": "AXStaticText", "value": "top"}, )" + deep, false},
      {R"({"role": "AXStaticText", "value": "top"}, )" + tooDeep + R"(, {"role": "AXStaticText", "value": "after"})",
       true},
  };
  for (const Case& c : cases) {
    useScene(textScene(c.children));
    WindowText text = windowText(10, kFrame);
    EXPECT_EQ(text.cut, c.cut);
    ASSERT_GE(text.texts.size(), 2u);
    EXPECT_EQ(text.texts[1], "top");
    EXPECT_EQ(text.texts.back(), c.cut ? "after" : "at 120");
  }
}

// The element count includes the window and the table: 1 + 1 + 19998 = 20000 still passes, while
// one more row sets cut.
TEST(TextWalk, StopsAfter20000ElementsOr200000Characters) {
  struct Case {
    const char* name;
    std::string table;
    bool cut;
  };
  std::string longTexts;
  // 101 texts of 2000 characters each, one more than fits under the limit together with the
  // three-character title.
  for (int i = 0; i < 101; ++i) longTexts += R"({"role": "AXStaticText", "value": ")" + std::string(2000, 'x') + R"("},)";
  const Case cases[] = {
      // The window, the table and 19998 rows: 20000 elements.
      {"exactly 20000 elements", R"({"role": "AXTable", "generate": {"rows": 19998}})", false},
      {"20001 elements", R"({"role": "AXTable", "generate": {"rows": 19999}})", true},
      {"over 200000 characters before the last element", longTexts + R"({"role": "AXStaticText", "value": "last"})",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    useScene(textScene(c.table));
    WindowText text = windowText(10, kFrame);
    EXPECT_EQ(text.cut, c.cut);
    if (std::string(c.name).find("characters") != std::string::npos) {
      EXPECT_EQ(text.texts.size(), 101u) << "the window's title and 100 long texts make 200003 characters";
    }
  }
}

// When the app lists AXManualAccessibility as settable and the first walk finds little text, the
// tool switches the tree on and walks again. That second walk adds two calls. The six-character
// "little" triggers it, 200 characters do not, and without the settable attribute there is never a
// second walk.
TEST(TextWalk, WalksAgainAfterSwitchingTheTreeOnWhenItFoundLittleText) {
  const std::string settable = R"("settable": ["AXManualAccessibility"], )";
  const std::string shortText = R"({"role": "AXStaticText", "value": "little"})";
  const std::string longText = R"({"role": "AXStaticText", "value": ")" + std::string(200, 'x') + R"("})";
  // Accessibility calls the tool makes: finding the window and switching the tree on cost the
  // same in every case; a walk of the window and its one child costs two.
  auto calls = [](const std::string& scene) {
    auto& sim = useScene(scene);
    windowText(10, kFrame);
    // `withDesktop` runs the lambda on the simulated desktop and returns its result, here the
    // app's count of accessibility calls.
    return sim.withDesktop([](sim::Desktop& d) { return d.app(10)->axCalls; });
  };
  std::uint64_t once = calls(textScene(shortText));  // the tree cannot be switched on
  EXPECT_EQ(calls(textScene(shortText, settable)), once + 2) << "little text: a second walk";
  EXPECT_EQ(calls(textScene(longText, settable)), once) << "200 characters: one walk";
  EXPECT_EQ(calls(textScene(longText)), once);
}

// No app has pid 99, so the record keeps its empty defaults: no title, no url, no texts and no
// cut.
TEST(TextWalk, NoWindowGivesAnEmptyRecord) {
  useScene(textScene(R"({"role": "AXStaticText", "value": "x"})"));
  WindowText text = windowText(99, kFrame);
  EXPECT_EQ(text.title, "");
  EXPECT_FALSE(text.url);
  EXPECT_TRUE(text.texts.empty());
  EXPECT_FALSE(text.cut);
}

}  // namespace
}  // namespace orvel::test
