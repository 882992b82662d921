// Telling applications that embed a web engine by the names in their bundle's frameworks folder.
#include <gtest/gtest.h>

#include "input/sky.h"
#include "support/sim_fixture.h"

namespace orvel::test {
namespace {

RunningApp app(pid_t pid, const std::optional<std::string>& bundlePath) {
  RunningApp a;
  a.pid = pid;
  a.bundlePath = bundlePath;
  return a;
}

TEST(AppHasLazyWeb, AnyFrameworkNamingAWebEngineInAnyCaseCounts) {
  struct Case {
    const char* frameworks;  // JSON list of the entries of Contents/Frameworks
    bool web;
  };
  const Case cases[] = {
      {R"(["Electron Framework.framework"])", true},
      {R"(["Sparkle.framework", "ELECTRON framework.framework"])", true},
      {R"(["eLeCtRoN Helper (Renderer).app"])", true},
      {R"(["Chromium Embedded Framework.framework"])", true},
      {R"(["Google Chrome Framework.framework"])", true},
      {R"(["libcef.dylib"])", true},
      {R"(["Sparkle.framework", "Squirrel.framework"])", false},
      {R"(["Electro.framework"])", false},
  };
  for (const Case& c : cases) {
    useScene(std::string(R"({"bundles": {"/Applications/Chat.app": {"frameworks": )") + c.frameworks + "}}}");
    // Every case reuses pid 10, so these expectations hold only if each useScene starts with no
    // answer cached for that pid.
    EXPECT_EQ(appHasLazyWeb(app(10, "/Applications/Chat.app")), c.web) << c.frameworks;
  }
}

// Each check uses its own pid, so no answer here can come from the per-pid cache that
// TheFirstAnswerForAPidIsKept relies on.
TEST(AppHasLazyWeb, AnUnreadableFolderOrNoBundleCountsAsNoEngine) {
  useScene(R"({"bundles": {"/Applications/Chat.app": {"frameworks": ["Electron Framework.framework"]},
                           "/Applications/Plain.app": {}}})");
  EXPECT_FALSE(appHasLazyWeb(app(11, "/Applications/Plain.app")));  // no Contents/Frameworks folder
  EXPECT_FALSE(appHasLazyWeb(app(12, "/Applications/Gone.app")));   // no bundle at all
  EXPECT_FALSE(appHasLazyWeb(app(13, std::nullopt)));
  // Chat.app is checked last to show that the scene does list an engine bundle, so the earlier
  // false answers come from the missing folder, bundle or path.
  EXPECT_TRUE(appHasLazyWeb(app(14, "/Applications/Chat.app")));
}

TEST(AppHasLazyWeb, TheFirstAnswerForAPidIsKept) {
  auto& sim = useScene(R"({"bundles": {"/Applications/Chat.app": {"frameworks": ["Electron Framework.framework"]}}})");
  EXPECT_TRUE(appHasLazyWeb(app(10, "/Applications/Chat.app")));
  // The bundle's frameworks folder now lists no engine, so only a fresh read of the folder can
  // answer false.
  sim.withDesktop([](sim::Desktop& d) { d.bundles["/Applications/Chat.app"].frameworks = {"Sparkle.framework"}; });
  EXPECT_TRUE(appHasLazyWeb(app(10, "/Applications/Chat.app"))) << "answered from the cache";
  EXPECT_FALSE(appHasLazyWeb(app(11, "/Applications/Chat.app"))) << "another pid reads the folder";
}

}  // namespace
}  // namespace orvel::test
