// What the assistant may never operate: Orvel's own processes and the system's security prompts.
#include "apps/guards.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "ax/scene_elements.h"
#include "support/sim_fixture.h"

namespace orvel::test {
namespace {

// The parent app is the desktop app whose bundle is /Applications/Orvel.app. Pids 501 and 502 run
// inside that bundle, 502 through a helper bundle nested in it. Pids 505 and 510 run from folders
// whose names only begin the same way, and 507 and 509 carry the companion identifier's letters
// without matching it as a dotted prefix.
constexpr const char* kOrvelInstalled = R"({
  "apps": [
    {"pid": "parent", "name": "Orvel", "bundleId": "com.example.desktop", "bundlePath": "/Applications/Orvel.app"},
    {"pid": 506, "name": "Companion", "bundleId": "ai.orvel.companion"},
    {"pid": 507, "name": "Lookalike", "bundleId": "com.example.ai.orvel.tool"},
    {"pid": 508, "name": "Safari", "bundleId": "com.apple.Safari", "bundlePath": "/Applications/Safari.app"},
    {"pid": 509, "name": "Bare", "bundleId": "ai.orvel"}
  ],
  "processes": [
    {"pid": 501, "path": "/Applications/Orvel.app/Contents/MacOS/orvel-worker"},
    {"pid": 502, "path": "/Applications/Orvel.app/Contents/Helpers/Orvel Helper.app/Contents/MacOS/Orvel Helper"},
    {"pid": 503, "path": "/Applications/Other.app/Contents/MacOS/Other"},
    {"pid": 504, "path": "/usr/local/bin/tool"},
    {"pid": 505, "path": "/Applications/Orvel Beta.app/Contents/MacOS/Orvel"},
    {"pid": 510, "path": "/Applications/Orvel.app.old/Contents/MacOS/Orvel"}
  ]
})";

// Each case checks one pid against this scene. The test process and its parent both count. Pids 0,
// -1 and 99999, which is absent from the scene, never do.
TEST(IsOrvelPid, OrvelIsTheParentTheHelperItsBundlePrefixAndItsBundlesProcesses) {
  useScene(kOrvelInstalled);
  struct Case {
    pid_t pid;
    bool orvel;
  };
  // Pid 505 runs from "Orvel Beta.app" and 510 from "Orvel.app.old", and neither counts. So
  // membership is decided by the whole bundle folder, not by a string prefix of the executable's
  // path.
  const Case cases[] = {
      {0, false},   {-1, false},  {getppid(), true}, {getpid(), true},
      {506, true},                // bundle identifier with Orvel's prefix
      {507, false}, {509, false}, // the prefix elsewhere, or without its dot
      {501, true},  {502, true},  // executables inside the desktop app's bundle, a nested helper too
      {503, false}, {504, false}, {505, false}, {510, false}, {508, false},
      {99999, false},
  };
  // Every case shares one assertion, so the pid in the message tells which case failed.
  for (const Case& c : cases) {
    EXPECT_EQ(isOrvelPid(c.pid), c.orvel) << "pid " << c.pid;
  }
}

// Having no bundle on both sides is not treated as sharing a bundle. Pid 504 stays outside even
// though it lives in the same folder as the parent's executable.
TEST(IsOrvelPid, NoBundleOnEitherSideIsNoMatch) {
  // The desktop app runs from outside any bundle, and so does the other process.
  useScene(R"({"apps": [{"pid": "parent", "name": "Orvel", "executable": "/usr/local/bin/orvel-desktop"}],
      "processes": [{"pid": 504, "path": "/usr/local/bin/tool"}]})");
  EXPECT_FALSE(isOrvelPid(504));
  // The parent is still matched as itself, without any bundle comparison.
  EXPECT_TRUE(isOrvelPid(getppid()));
  // The parent is not in the scene at all: its executable cannot be read.
  useScene(R"({"processes": [{"pid": 504, "path": "/usr/local/bin/tool"}]})");
  // With no parent app in the scene there is nothing to compare against, and the answer for 504 is
  // false.
  EXPECT_FALSE(isOrvelPid(504));
}

// The result keeps its trailing slash. Pid 502's path holds two ".app" folders, and the result
// stops at the first one. In "Orvel.app.old" the ".app" is not followed by a slash, so pid 510 has
// no bundle path, just like 504, whose path has no ".app" folder at all.
TEST(BundlePathOf, IsThePathUpToTheFirstAppFolder) {
  useScene(kOrvelInstalled);
  EXPECT_EQ(bundlePathOf(getppid()), "/Applications/Orvel.app/");
  EXPECT_EQ(bundlePathOf(502), "/Applications/Orvel.app/");
  EXPECT_EQ(bundlePathOf(505), "/Applications/Orvel Beta.app/");
  EXPECT_EQ(bundlePathOf(504), std::nullopt);
  EXPECT_EQ(bundlePathOf(510), std::nullopt);
  EXPECT_EQ(bundlePathOf(99999), std::nullopt);
}

// Each listed identifier counts as a system prompt whatever its window shows. An accessory app
// whose only window is titled "Notes" still qualifies.
TEST(IsSystemPrompt, TheSystemsPromptAgentsAlwaysAre) {
  const char* const prompts[] = {
      "com.apple.SecurityAgent",          "com.apple.authorizationhost",
      "com.apple.LocalAuthentication.UIAgent", "com.apple.UserNotificationCenter",
      "com.apple.accessibility.universalAccessAuthWarn", "com.apple.coreservices.uiagent",
  };
  for (const char* id : prompts) {
    // The scene is rebuilt for each identifier, so pid 70 is the only app and the only candidate.
    useScene(std::string(R"({"apps": [{"pid": 70, "name": "Agent", "policy": "accessory", "bundleId": ")") + id +
             R"(", "ax": {"children": [{"role": "AXWindow", "title": "Notes"}]}}]})");
    EXPECT_TRUE(isSystemPrompt(70)) << id;
  }
  useScene(R"({"apps": [{"pid": 70, "name": "Safari", "bundleId": "com.apple.Safari"},
                        {"pid": 71, "name": "NoId"}]})");
  // An ordinary app's identifier, an app with no identifier, pid 0 and pid 72, which is absent
  // from the scene, are never prompts.
  EXPECT_FALSE(isSystemPrompt(70));
  EXPECT_FALSE(isSystemPrompt(71));
  EXPECT_FALSE(isSystemPrompt(0));
  EXPECT_FALSE(isSystemPrompt(72));
}

// Settings (or another app) with one window: an optional block of filler elements ahead of a
// sidebar whose "privacy" row holds the privacy pane's marker.
std::string settingsScene(const std::string& bundleId, const std::string& title, bool generalSelected,
                          bool privacySelected, int filler = 0) {
  std::string fillers;
  // A comma goes before every filler but the first. So filler 0 leaves the group empty, and filler
  // 3 gives three static texts separated by commas.
  for (int i = 0; i < filler; ++i) fillers += std::string(i ? "," : "") + R"({"role": "AXStaticText"})";
  auto flag = [](bool b) { return b ? "true" : "false"; };
  // The privacy extension has a localized display name and an info CFBundleName. Its info
  // CFBundleDisplayName is a number, and the cases below show that this number is not taken as a
  // pane name.
  return R"({
    "bundles": {"/System/Library/ExtensionKit/Extensions/SecurityPrivacyExtension.appex": {
      "localizedInfo": {"CFBundleDisplayName": "Datenschutz & Sicherheit"},
      "info": {"CFBundleName": "Privacy Pane", "CFBundleDisplayName": 12}}},
    "apps": [{"pid": 60, "name": "System Settings", "bundleId": ")" + bundleId + R"(", "ax": {"children": [
      {"id": "win", "role": "AXWindow", "title": ")" + title + R"(", "children": [
        {"role": "AXGroup", "children": [)" + fillers + R"(]},
        {"role": "AXOutline", "children": [
          {"id": "general", "role": "AXRow", "selected": )" + flag(generalSelected) + R"(, "children": [
            {"role": "AXCell", "identifier": "com.apple.settings.general"}]},
          {"id": "privacy", "role": "AXRow", "selected": )" + flag(privacySelected) + R"(, "children": [
            {"role": "AXCell", "identifier": "com.apple.settings.privacyAndSecurity"}]}]}]}]}}]})";
}

// Settings counts only while its window shows the privacy pane. Either the row holding the privacy
// marker is selected, or the window title is one of the privacy pane's names. The same window
// under another bundle identifier never counts, and Settings with no window does not count either.
TEST(IsSystemPrompt, SettingsCountsOnlyWithThePrivacyPaneOpen) {
  const std::string settings = "com.apple.systempreferences";
  struct Case {
    const char* what;
    std::string scene;
    bool prompt;
  };
  // With 100 fillers the selected privacy row is still reached, but with 600 the search budget
  // runs out before it. Title "12" matches only the numeric display name, which is not a string,
  // so it gives false.
  const Case cases[] = {
      {"privacy row selected", settingsScene(settings, "General", false, true), true},
      {"another row selected", settingsScene(settings, "General", true, false), false},
      {"pane named in the title", settingsScene(settings, "Privacy & Security", true, false), true},
      {"localized pane name", settingsScene(settings, "Datenschutz & Sicherheit", true, false), true},
      {"the pane's bundle name", settingsScene(settings, "Privacy Pane", true, false), true},
      {"a number in the pane's info", settingsScene(settings, "12", true, false), false},
      {"marker within the search budget", settingsScene(settings, "General", false, true, 100), true},
      {"marker beyond the search budget", settingsScene(settings, "General", false, true, 600), false},
      {"another app with the same window", settingsScene("com.apple.Safari", "Privacy & Security", false, true),
       false},
      {"Settings without windows",
       R"({"apps": [{"pid": 60, "name": "System Settings", "bundleId": "com.apple.systempreferences"}]})", false},
  };
  for (const Case& c : cases) {
    useScene(c.scene);
    EXPECT_EQ(isSystemPrompt(60), c.prompt) << c.what;
  }
}

// holderOf returns the element whose child carries the privacy marker. Three groups down, a budget
// of 500 finds the holder. A budget of 2 stops first and gives an empty reference, which sceneIdOf
// shows as "".
TEST(HolderOf, FindsTheParentOfTheMarkerWithinTenLevels) {
  auto chain = [](int groups) {
    return R"({"apps": [{"pid": 60, "name": "System Settings", "ax": {"children": [
        {"id": "win", "role": "AXWindow", "children": [)" +
           nestedInGroups(groups, R"(
          {"id": "holder", "role": "AXRow", "children": [
            {"id": "marker", "role": "AXCell", "identifier": "com.apple.settings.privacyAndSecurity"}]})") +
           "]}]}}]}";
  };
  auto& near = useScene(chain(3));
  // The budget is reset before every call, so the empty result at fifteen groups comes from depth
  // and not from a budget already spent.
  int budget = 500;
  EXPECT_EQ(sceneIdOf(near, holderOf(sceneElement(near, 60, "win"), 0, budget)), "holder");
  budget = 2;
  EXPECT_EQ(sceneIdOf(near, holderOf(sceneElement(near, 60, "win"), 0, budget)), "");

  auto& deep = useScene(chain(15));
  budget = 500;
  EXPECT_EQ(sceneIdOf(deep, holderOf(sceneElement(deep, 60, "win"), 0, budget)), "");
}

// The built-in "Privacy & Security" is always present. The extension's localized display name and
// its string CFBundleName are added, while the numeric display name is skipped. An empty scene
// leaves only the built-in name.
TEST(PrivacyPaneNames, AddTheExtensionsStringNames) {
  useScene(settingsScene("com.apple.systempreferences", "General", false, false));
  EXPECT_EQ(privacyPaneNames(),
            (std::set<std::string>{"Privacy & Security", "Datenschutz & Sicherheit", "Privacy Pane"}));
  useScene("{}");
  EXPECT_EQ(privacyPaneNames(), (std::set<std::string>{"Privacy & Security"}));
}

}  // namespace
}  // namespace orvel::test
