/*
 * Feeds JSON scene text to sim::loadScene and checks either the Desktop it fills or the exact
 * error text it leaves. Each case gets a fresh Desktop and error string, calls loadScene with a
 * load time, and compares the boolean result and the message. An error is a path to the offending
 * place (keys joined by dots, array indices in brackets), then a colon and what was wrong; JSON
 * syntax errors give a line and column instead. Helpers build very deep documents as text so the
 * caps kMaxElementDepth and kMaxValueNesting can be probed at, just past and far beyond their
 * limits.
 */
#include "platform/sim/scene_loader.h"

#include <gtest/gtest.h>

#include "platform/sim/backend.h"
#include "platform/sim/sim_element.h"
#include "platform/sim/value_json.h"

namespace orvel::test {
namespace {

// Each case pairs a broken scene with the whole error text expected. An empty path, as in the "[]"
// case that gives just ": expected an object", means the problem is the document root itself.
TEST(SceneLoader, BrokenScenesAreRejectedWithWhereAndWhat) {
  struct Case {
    const char* scene;
    const char* error;
  };
  // The cases run from JSON syntax errors, through wrong types, unknown keys and out-of-range
  // numbers, to checks across entries: two displays marked main, duplicate pids, window numbers
  // and element ids, and references to ids that do not exist.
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
      // A width that reads as infinity once became a pixel count (found by fuzzing).
      {R"({"displays": [{"id": 1, "bounds": [1, 0, 11.7976931348623158e308, 1]}]})",
       "displays[0].bounds: expected a finite position and a size from 0 to 100000 points"},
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
  // A new Desktop and error string per case keep one case's partial load out of the next;
  // streaming c.scene names the failing case in the output.
  for (const Case& c : cases) {
    sim::Desktop desktop;
    std::string error;
    EXPECT_FALSE(sim::loadScene(c.scene, 0, desktop, error)) << c.scene;
    EXPECT_EQ(error, c.error) << c.scene;
  }
}

// Only a lower bound on the number of apps and a nonempty window list are checked, so the demo
// scene can gain content without breaking this test.
TEST(SceneLoader, TheDemoDesktopLoads) {
  sim::Desktop desktop;
  std::string error;
  // Streaming error shows the loader's own message if the demo scene ever stops loading.
  ASSERT_TRUE(sim::loadScene(sim::kDemoScene, 0, desktop, error)) << error;
  EXPECT_GE(desktop.apps.size(), 5u);
  EXPECT_FALSE(desktop.windows.empty());
}

// idleSeconds is stored as an absolute lastInputTime counted back from the load time passed in:
// 1000 - 12 = 988. A null session is accepted and leaves the optional empty.
TEST(SceneLoader, RelativeFactsCountFromTheLoadTime) {
  sim::Desktop desktop;
  std::string error;
  ASSERT_TRUE(sim::loadScene(R"({"system": {"idleSeconds": 12, "session": null}})", 1000, desktop, error));
  EXPECT_DOUBLE_EQ(desktop.system.lastInputTime, 988);
  EXPECT_FALSE(desktop.system.session.has_value());
}

// A scene whose app holds a chain of `depth` elements, each the only child of the one before.
std::string chainScene(std::size_t depth) {
  // Depth 2 gives {"apps": [{"pid": 5, "ax": {"children": [{"children": [{}]}]}}]}. The ax object
  // is the element at depth 0 and each "children" level adds one, so a chain of depth d holds d +
  // 1 elements.
  std::string scene = R"({"apps": [{"pid": 5, "ax": )";
  for (std::size_t i = 0; i < depth; ++i) scene += R"({"children": [)";
  scene += "{}";
  for (std::size_t i = 0; i < depth; ++i) scene += "]}";
  return scene + "}]}";
}

// `levels` arrays, one inside the other.
std::string nestedArrays(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// Spells out the expected error paths: repeat(".children[0]", 2) is ".children[0].children[0]",
// and zero times gives "".
std::string repeat(const std::string& piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// The loader must accept exactly kMaxElementDepth levels below the application element. Past that
// it stops at the first element that is too deep, so a 20000-level chain reports the same path as
// a chain of cap + 1.
TEST(SceneLoader, DeepTreesLoadUpToTheCapAndAreRefusedBeyondItAtTheirPlace) {
  const std::size_t cap = sim::kMaxElementDepth;
  const std::string tooDeep = "elements nested deeper than " + std::to_string(cap);
  struct Case {
    std::size_t depth;   // of the deepest element; the application element has depth 0
    std::string error;   // empty: loads
  };
  // The 4000 case expects a load, so this test needs the cap to be at least 4000.
  const Case cases[] = {
      {4000, ""},
      {cap, ""},
      {cap + 1, "apps[0].ax" + repeat(".children[0]", cap + 1) + ": " + tooDeep},
      {20000, "apps[0].ax" + repeat(".children[0]", cap + 1) + ": " + tooDeep},
  };
  for (const Case& c : cases) {
    sim::Desktop desktop;
    std::string error;
    bool loaded = sim::loadScene(chainScene(c.depth), 0, desktop, error);
    EXPECT_EQ(loaded, c.error.empty()) << c.depth;
    EXPECT_EQ(error, c.error) << c.depth;
    // Only loaded scenes are walked; a refused one has no elements to check.
    if (!loaded) continue;
    // The deepest element really is that deep.
    const sim::SimApp& app = desktop.apps[0];
    // The application element plus one element per level.
    ASSERT_EQ(app.elements.size(), c.depth + 1);
    // Following the first child down from the root counts the levels actually stored: elements
    // maps serials to elements, and children holds serials.
    std::uint64_t serial = app.root;
    std::size_t depth = 0;
    while (!app.elements.at(serial).children.empty()) {
      serial = app.elements.at(serial).children[0];
      ++depth;
    }
    EXPECT_EQ(depth, c.depth);
  }
}

// Nested values, whether attribute values, element values, window names, bundle info or loctables,
// are limited to kMaxValueNesting levels. The error path names the key that holds the value that
// is too deep.
TEST(SceneLoader, DeepValuesAreRefusedAtTheirPlace) {
  const std::size_t cap = sim::kMaxValueNesting;
  const std::string tooDeep = "nested deeper than " + std::to_string(cap) + " levels";
  struct Case {
    std::string scene;
    std::string error;  // empty: loads
  };
  // nestedArrays(cap) is accepted and cap + 1 is refused. Typed wrappers count as well: cap + 1
  // {"dict": {"k": …}} wrappers around a number are refused like arrays. A deep value under an
  // unknown key is reported as an unknown key, not as too deep.
  const Case cases[] = {
      {R"({"apps": [{"pid": 5, "ax": {"attrs": {"AXDeep": )" + nestedArrays(cap) + "}}}]}", ""},
      {R"({"apps": [{"pid": 5, "ax": {"attrs": {"AXDeep": )" + nestedArrays(cap + 1) + "}}}]}",
       "apps[0].ax.attrs.AXDeep: " + tooDeep},
      {R"({"apps": [{"pid": 5, "ax": {"value": )" + nestedArrays(30000) + "}}]}", "apps[0].ax.value: " + tooDeep},
      {R"({"apps": [{"pid": 5, "ax": {"value": )" + repeat(R"({"dict": {"k": )", cap + 1) + "1" +
           repeat("}}", cap + 1) + "}}]}",
       "apps[0].ax.value: " + tooDeep},
      {R"({"windows": [{"number": 1, "owner": 5, "bounds": [0,0,1,1], "name": )" + nestedArrays(30000) + "}]}",
       "windows[0].name: " + tooDeep},
      {R"({"bundles": {"/A.app": {"info": {"k": )" + nestedArrays(30000) + "}}}}", "bundles./A.app.info: " + tooDeep},
      {R"({"bundles": {"/A.app": {"loctable": )" + nestedArrays(30000) + "}}}", "bundles./A.app.loctable: " + tooDeep},
      {R"({"junk": )" + nestedArrays(30000) + "}", "junk: unknown key"},
  };
  // The expected error is streamed to name the case, because the scenes run to tens of thousands
  // of characters.
  for (const Case& c : cases) {
    sim::Desktop desktop;
    std::string error;
    EXPECT_EQ(sim::loadScene(c.scene, 0, desktop, error), c.error.empty()) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

TEST(SceneLoader, NamesAndTextsKeepTheirWholeLength) {
  // Two ids that agree up to a NUL are two ids; a reference names the one it spells out.
  const char* scene = R"({"apps": [{"pid": 5, "ax": {"children": [
    {"id": "a", "title": "x\u0000y"},
    {"id": "a\u0000b", "attrs": {"AXOdd\u0000": 1, "AXLinked": {"ref": "a\u0000b"}}}
  ]}}]})";
  sim::Desktop desktop;
  std::string error;
  ASSERT_TRUE(sim::loadScene(scene, 0, desktop, error)) << error;
  const sim::SimApp& app = desktop.apps[0];
  // The length 3 is needed: built from a plain literal, the string would stop at the NUL and read
  // "a".
  ASSERT_EQ(app.ids.count(std::string("a\0b", 3)), 1u);
  // The plain "a" id belongs to the first child and is distinct from the three-byte id.
  const sim::SimElement& first = app.elements.at(app.ids.at("a"));
  const sim::SimElement& second = app.elements.at(app.ids.at(std::string("a\0b", 3)));
  ASSERT_EQ(first.attrs.count("AXTitle"), 1u);
  // The title key lands in attrs as AXTitle and keeps all three bytes.
  EXPECT_EQ(*first.attrs.find("AXTitle")->second.asString(), std::string("x\0y", 3));
  EXPECT_EQ(second.attrs.count(std::string("AXOdd\0", 6)), 1u);
  // If the name had been cut at the NUL, an AXOdd attribute would show up here.
  EXPECT_EQ(second.attrs.count("AXOdd"), 0u);
  ASSERT_EQ(second.attrs.count("AXLinked"), 1u);
  // The ref resolves to the element whose id is the full "a\0b", not to the one named "a";
  // simElement(5, serial) builds the reference expected for pid 5.
  EXPECT_TRUE(*second.attrs.find("AXLinked")->second.asElement() == sim::simElement(5, app.ids.at(std::string("a\0b", 3))));

  sim::Desktop refused;
  // With a NUL inside, the key does not read as role, and the load fails.
  EXPECT_FALSE(sim::loadScene(R"({"apps": [{"pid": 5, "ax": {"rol\u0000e": "AXButton"}}]})", 0, refused, error));
}

}  // namespace
}  // namespace orvel::test
