// The walk's fingerprint of a window's content: what changes it and what does not.
#include <gtest/gtest.h>

#include "ax/walk.h"
#include "ax/walk_scene.h"
#include "platform/fnv1a.h"

namespace orvel::test {
namespace {

// Every scene has the same OK button before a text field whose keys are `field`, so only the text
// field's record differs between scenes.
std::string fieldScene(const std::string& field) {
  return windowScene(R"({"role": "AXButton", "title": "OK", "description": "confirm", "frame": [10, 10, 80, 20]},
                        {"role": "AXTextField", )" + field + "}");
}

TEST(WalkHash, ChangesWithTitleValueAndPositionButNotWithDescription) {
  const std::string base = R"("title": "Name", "value": "Ada", "description": "who", "frame": [10, 40, 200, 20])";
  struct Case {
    const char* name;
    std::string field;
    bool same;
  };
  // Description and placeholder are not folded, so changing them keeps the hash. Title, value (one
  // trailing space is enough) and a one-point move change it. Moving x from 10 to 10.2 keeps the
  // rounded centre, so the hash stays the same.
  const Case cases[] = {
      {"unchanged", base, true},
      {"another description", R"("title": "Name", "value": "Ada", "description": "whom", "frame": [10, 40, 200, 20])",
       true},
      {"another placeholder", base + R"(, "placeholder": "type")", true},
      {"another title", R"("title": "Nome", "value": "Ada", "description": "who", "frame": [10, 40, 200, 20])", false},
      {"another value", R"("title": "Name", "value": "Ada ", "description": "who", "frame": [10, 40, 200, 20])", false},
      {"moved by a point", R"("title": "Name", "value": "Ada", "description": "who", "frame": [11, 40, 200, 20])",
       false},
      {"moved by less than half a pixel", R"("title": "Name", "value": "Ada", "description": "who",
         "frame": [10.2, 40, 200, 20])", true},
  };
  auto& baseSim = useScene(fieldScene(base));
  std::uint64_t reference = walkWindow(baseSim, 10, "w").walkHash;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& sim = useScene(fieldScene(c.field));
    EXPECT_EQ(walkWindow(sim, 10, "w").walkHash == reference, c.same);
  }
  // An empty value and no value at all fold the same key.
  std::uint64_t empty = walkWindow(useScene(fieldScene(R"("value": "")")), 10, "w").walkHash;
  // Here the title is empty and the value missing, against an empty value and a missing title
  // above. Both records fold empty title and value fields.
  EXPECT_EQ(walkWindow(useScene(fieldScene(R"("title": "")")), 10, "w").walkHash, empty);
}

// Before any record the hash is FNV-1a of the text "pid/window", so 10/7, 10/8 and 11/7 each start
// from a different seed.
TEST(WalkHash, DependsOnTheProcessTheWindowAndTheDepth) {
  useScene("{}");
  auto seed = [&](pid_t pid, std::uint32_t window) {
    NodeWalk walk;
    newNodeWalk(walk, WalkLimits{}, pid, window, 1, Rect{});
    return walk.walkHash;
  };
  // FNV-1a of "10/7": the offset basis folded with each byte.
  std::uint64_t expected = 14695981039346656037ull;
  for (unsigned char b : std::string("10/7")) expected = (expected ^ b) * 1099511628211ull;
  EXPECT_EQ(seed(10, 7), expected);
  EXPECT_NE(seed(10, 7), seed(10, 8));
  EXPECT_NE(seed(10, 7), seed(11, 7));
  // Both numbers are written in decimal as they are: -1 with its sign, and the window as the
  // unsigned 4294967295.
  EXPECT_EQ(seed(-1, 4294967295u), fnv1a(14695981039346656037ull, "-1/4294967295"));

  // Each record folds "depth|role|title|value|x,y" and a 0x1f byte.
  std::uint64_t walked = walkWindow(useScene(windowScene(R"({"role": "AXTextField", "title": "OK", "value": "v",
      "frame": [10, 10, 100, 21]})")), 10, "w", {.scale = 2}).walkHash;
  // walkWindow seeds with window 0. The window's record has empty value and position fields
  // because the window gets no point. The field's centre, 60 and 20.5, at scale 2 is folded as
  // 120,41.
  std::uint64_t folded = fnv1a(14695981039346656037ull, "10/0");
  folded = fnv1a(fnv1a(folded, "0|AXWindow|Doc||"), "\x1f");
  folded = fnv1a(fnv1a(folded, "1|AXTextField|OK|v|120,41"), "\x1f");
  EXPECT_EQ(walked, folded);

  // The same records at other depths.
  std::uint64_t nested =
      walkWindow(useScene(windowScene(R"({"role": "AXGroup", "children": [{"role": "AXButton", "title": "OK"}]})")),
                 10, "w")
          .walkHash;
  std::uint64_t flat =
      walkWindow(useScene(windowScene(R"({"role": "AXGroup"}, {"role": "AXButton", "title": "OK"})")), 10, "w")
          .walkHash;
  // Both scenes hold a group and an OK button, so only the button's depth, 2 when nested against 1
  // when flat, tells the hashes apart.
  EXPECT_NE(nested, flat);
}

}  // namespace
}  // namespace orvel::test
