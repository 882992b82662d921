// Finding the application meant by a name, the application the user works in, and the process
// that owns a point on the screen.
#include "apps/app_refs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

#include "platform/window_server.h"
#include "platform/workspace.h"
#include "support/json.h"
#include "support/sim_fixture.h"

namespace orvel::test {
namespace {

// An empty result maps to 0, so 0 means "not found" in every expectation below.
pid_t pidOf(const std::optional<RunningApp>& app) { return app ? app->pid : 0; }

// The system language is de, so Writer's localized display name is Textschreiber. Its bundle also
// supplies a display name, a bundle name and the file name Writer. Ghost is background-only, Menu
// Helper is an accessory app and Gone has terminated.
constexpr const char* kWorkspace = R"({
  "system": {"languages": ["de"]},
  "bundles": {"/Applications/Writer.app": {
    "localizations": ["en", "de"], "strings": {"de": {"CFBundleDisplayName": "Textschreiber"}},
    "info": {"CFBundleDisplayName": "Writer Pro", "CFBundleName": "WriterCore"}}},
  "apps": [
    {"pid": 101, "name": "Safari", "bundleId": "com.apple.Safari", "bundlePath": "/Applications/Safari.app"},
    {"pid": 102, "name": "Schreiber", "bundleId": "com.example.writer", "bundlePath": "/Applications/Writer.app"},
    {"pid": 103, "name": "Ghost", "bundleId": "com.example.ghost", "policy": "prohibited"},
    {"pid": 104, "name": "Menu Helper", "policy": "accessory"},
    {"pid": 105, "name": "Gone", "bundleId": "com.example.gone", "terminated": true},
    {"pid": 106, "name": "Tool.APP"}
  ]
})";

// Matching ignores letter case and surrounding whitespace and must equal a whole name or the
// bundle id: "Saf" fails, and so do empty or blank text and a pid given as text. ".app" is dropped
// only from names, so "Safari.app" finds nothing while "tool.app" matches the name Tool.APP.
TEST(FindRunningApp, FindsAnAppByAnyOfItsNamesOrItsBundleId) {
  useScene(kWorkspace);
  struct Case {
    const char* text;
    pid_t pid;
  };
  const Case cases[] = {
      {"Safari", 101},     {"sAFARI", 101},         {"  Safari\t", 101},  {"COM.APPLE.SAFARI", 101},
      {"Safari.app", 0},   // the extension is dropped from names, not from the text
      {"Schreiber", 102},  // shown name
      {"textschreiber", 102},  // localized name
      {"Writer Pro", 102}, {"writercore", 102},      {"Writer", 102},      // display, bundle and file name
      {"Ghost", 0},        {"com.example.ghost", 0},  // background-only
      {"Menu Helper", 104},                          // accessory apps count
      {"Gone", 0},         {"com.example.gone", 0},  // terminated
      {"tool.app", 106},   // a name that holds the text literally
      {"101", 0},          // not read as a pid
      {"", 0},             {" \t ", 0},              {"Saf", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pidOf(findRunningApp(c.text)), c.pid) << '"' << c.text << '"';
  }
}

// Case folding covers É and é, not only ASCII letters.
TEST(FindRunningApp, MatchesLetterCaseBeyondAscii) {
  useScene(R"({"apps": [{"pid": 101, "name": "Éditeur de script", "bundleId": "com.apple.ScriptEditor2"}]})");
  EXPECT_EQ(pidOf(findRunningApp("Éditeur de script")), 101);
  EXPECT_EQ(pidOf(findRunningApp("ÉDITEUR DE SCRIPT")), 101);
  EXPECT_EQ(pidOf(findRunningApp("éditeur de script")), 101);
}

// Pid 200 is background-only and never chosen. With windows, 1 belongs to pid 200, 2 is only 59
// wide, 3 has alpha 0.01, 4 is off screen and 5 is on layer 3, so window 6 makes pid 202 win.
// Without windows the first candidate in order, pid 201, wins even though the lowercase "twin"
// also matches.
TEST(FindRunningApp, AmongSeveralTheActiveThenTheFrontWindowsOwnerThenTheFirstWins) {
  const std::string apps = R"("apps": [
      {"pid": 200, "name": "Twin", "policy": "prohibited", "active": ACTIVE200},
      {"pid": 201, "name": "Twin", "bundleId": "com.example.one"},
      {"pid": 202, "name": "Twin", "bundleId": "com.example.two", "active": ACTIVE202},
      {"pid": 203, "name": "twin", "bundleId": "com.example.three"}])";
  const std::string windows = R"("windows": [
      {"number": 1, "owner": 200, "bounds": [0, 0, 800, 600]},
      {"number": 2, "owner": 203, "bounds": [0, 0, 59, 600]},
      {"number": 3, "owner": 203, "bounds": [0, 0, 800, 600], "alpha": 0.01},
      {"number": 4, "owner": 203, "bounds": [0, 0, 800, 600], "onScreen": false},
      {"number": 5, "owner": 203, "bounds": [0, 0, 800, 600], "layer": 3},
      {"number": 6, "owner": 202, "bounds": [0, 0, 800, 600]},
      {"number": 7, "owner": 201, "bounds": [0, 0, 800, 600]},
      {"number": 8, "owner": 203, "bounds": [0, 0, 800, 600]}])";
  struct Case {
    bool active200, active202, withWindows;
    pid_t pid;
  };
  const Case cases[] = {
      {false, true, true, 202},   // the active one
      {false, false, true, 202},  // the owner of the front-most qualifying on-screen window
      {true, false, true, 202},   // a background-only twin is no candidate, active or not
      {false, false, false, 201}, // the first in the workspace's order
      {true, false, false, 201},
  };
  for (const Case& c : cases) {
    std::string scene = "{" + apps + (c.withWindows ? ", " + windows : "") + "}";
    // 9 is the length of the placeholder "ACTIVE200" (and of "ACTIVE202"), which is replaced by
    // true or false.
    scene.replace(scene.find("ACTIVE200"), 9, c.active200 ? "true" : "false");
    scene.replace(scene.find("ACTIVE202"), 9, c.active202 ? "true" : "false");
    useScene(scene);
    EXPECT_EQ(pidOf(findRunningApp("TWIN")), c.pid)
        << "active200 " << c.active200 << " active202 " << c.active202 << " windows " << c.withWindows;
  }
}

// A pid that does not exist must come back empty in under 45 ms, so the lookup does not wait and
// retry for it.
TEST(RunningAppForPid, GivesUpAtOnceOnAProcessThatDoesNotExist) {
  useScene(kWorkspace);
  EXPECT_EQ(pidOf(runningAppForPid(0)), 0);
  EXPECT_EQ(pidOf(runningAppForPid(-1)), 0);
  EXPECT_EQ(pidOf(runningAppForPid(101)), 101);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(pidOf(runningAppForPid(999999)), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(45));  // no polling
}

// Pid 300 is listed only after 120 ms, so a direct lookup misses it while runningAppForPid waits
// until it appears.
TEST(RunningAppForPid, WaitsForAnAppThatIsStarting) {
  useScene(R"({"apps": [{"pid": 300, "name": "Late", "listedAfterMs": 120}]})");
  EXPECT_FALSE(workspace().runningApplication(300));
  EXPECT_EQ(pidOf(runningAppForPid(300)), 300);
}

// The owner is read from the current window list, so clearing the list makes window 7 ownerless,
// and window number 0 finds nothing.
TEST(RunningAppForPid, TheOwnerOfAWindowIsGoneWithTheWindow) {
  auto& sim = useScene(R"({"apps": [{"pid": 101, "name": "Safari"}],
      "windows": [{"number": 7, "owner": 101, "bounds": [0, 0, 800, 600]}]})");
  EXPECT_EQ(pidOf(ownerOfWindow(7)), 101);
  sim.withDesktop([](sim::Desktop& d) { d.windows.clear(); });
  EXPECT_EQ(pidOf(ownerOfWindow(7)), 0);
  EXPECT_EQ(pidOf(ownerOfWindow(0)), 0);
}

// The kept windows show the filters: window 1 at 60×40 stays while a width of 59 or a height of 39
// is dropped. Alpha 0.02 stays while 0.01 and 0 go. This process's windows, non-zero layers and
// null bounds go. Off-screen window 10 appears only with kWindowListAll. Window 11 at x 500 shows
// that position does not matter, and order is kept.
TEST(LayerZeroWindows, KeepsVisibleNormalWindowsOfOtherProcessesFrontToBack) {
  const std::string self = std::to_string(getpid());
  useScene(R"({"windows": [
      {"number": 1, "owner": 10, "bounds": [0, 0, 60, 40]},
      {"number": 2, "owner": 10, "bounds": [0, 0, 59, 400]},
      {"number": 3, "owner": 10, "bounds": [0, 0, 400, 39]},
      {"number": 4, "owner": 10, "bounds": [0, 0, 400, 400], "alpha": 0.01},
      {"number": 5, "owner": 10, "bounds": [0, 0, 400, 400], "alpha": 0.02},
      {"number": 6, "owner": )" + self + R"(, "bounds": [0, 0, 400, 400]},
      {"number": 7, "owner": 10, "bounds": [0, 0, 400, 400], "layer": -2147483603},
      {"number": 8, "owner": 10, "bounds": [0, 0, 400, 400], "layer": 25},
      {"number": 9, "owner": 10, "bounds": null},
      {"number": 10, "owner": 11, "bounds": [0, 0, 400, 400], "onScreen": false},
      {"number": 11, "owner": 11, "bounds": [500, 0, 400, 400]},
      {"number": 12, "owner": 10, "bounds": [0, 0, 400, 400], "alpha": 0}]})");
  auto numbers = [](std::uint32_t option) {
    std::vector<std::uint32_t> out;
    // A window without a number is listed as 0.
    for (const auto& w : layerZeroWindows(option)) out.push_back(w.number.value_or(0));
    return out;
  };
  EXPECT_EQ(numbers(kWindowListOnScreenOnly), (std::vector<std::uint32_t>{1, 5, 11}));
  EXPECT_EQ(numbers(kWindowListAll), (std::vector<std::uint32_t>{1, 5, 10, 11}));
}

// "parent" stands for the parent process, as the expected getppid() shows. An active Numbers wins
// at once. When the parent is active, its window, the companion's, the 50×50 window and the
// off-screen one are passed over, so Pages (301) wins. When the companion is active, its window is
// passed over too. An accessory window alone, or only the parent's window, leaves the parent as
// the answer.
TEST(FrontApp, LooksPastOrvelToTheAppOfTheFrontWindow) {
  const std::string apps = R"("apps": [
      {"pid": "parent", "name": "Orvel", "bundleId": "com.example.desktop", "active": PARENT},
      {"pid": 300, "name": "Menu Tool", "policy": "accessory"},
      {"pid": 301, "name": "Pages"},
      {"pid": 302, "name": "Tiny"},
      {"pid": 303, "name": "Numbers", "active": NUMBERS},
      {"pid": 305, "name": "Orvel Companion", "bundleId": "ai.orvel.companion", "active": COMPANION}])";
  struct Case {
    // Exactly one of the three active flags is set to true, or none when this is empty.
    const char* active;  // "parent", "numbers", "companion" or "" for none
    const char* windows;
    pid_t pid;           // -1: the parent process
  };
  const Case cases[] = {
      {"numbers", R"([{"number": 1, "owner": 301, "bounds": [0, 0, 800, 600]}])", 303},
      {"parent", R"([{"number": 1, "owner": "parent", "bounds": [0, 0, 800, 600]},
                     {"number": 2, "owner": 305, "bounds": [0, 0, 800, 600]},
                     {"number": 3, "owner": 302, "bounds": [0, 0, 50, 50]},
                     {"number": 4, "owner": 303, "bounds": [0, 0, 800, 600], "onScreen": false},
                     {"number": 5, "owner": 301, "bounds": [0, 0, 800, 600]},
                     {"number": 6, "owner": 303, "bounds": [0, 0, 800, 600]}])", 301},
      {"companion", R"([{"number": 1, "owner": 305, "bounds": [0, 0, 800, 600]},
                        {"number": 2, "owner": 301, "bounds": [0, 0, 800, 600]}])", 301},
      {"parent", R"([{"number": 1, "owner": 300, "bounds": [0, 0, 800, 600]}])", -1},
      {"parent", R"([{"number": 1, "owner": "parent", "bounds": [0, 0, 800, 600]}])", -1},
  };
  for (const Case& c : cases) {
    std::string scene = "{" + apps + R"(, "windows": )" + c.windows + "}";
    const std::string active = c.active;
    scene.replace(scene.find("PARENT"), 6, active == "parent" ? "true" : "false");
    scene.replace(scene.find("NUMBERS"), 7, active == "numbers" ? "true" : "false");
    scene.replace(scene.find("COMPANION"), 9, active == "companion" ? "true" : "false");
    useScene(scene);
    EXPECT_EQ(pidOf(frontApp()), c.pid == -1 ? getppid() : c.pid) << c.active << " " << c.windows;
  }
}

// With no shown name, the bundle's display name is used and the file name joins the names list. A
// missing bundle id becomes null, and front follows the active flag. pointAppRef gives the same
// fields without front and nothing for pid 0, a negative pid or an unknown one.
TEST(AppRef, NamesTheAppWithItsBundleIdPidAndFrontState) {
  useScene(R"({
    "bundles": {"/Applications/Safari.app": {"info": {"CFBundleName": "Safari Browser"}},
                "/Applications/Nameless Tool.app": {"info": {"CFBundleDisplayName": "Tool Display"}}},
    "apps": [
      {"pid": 101, "name": "Safari", "bundleId": "com.apple.Safari", "bundlePath": "/Applications/Safari.app",
       "active": true},
      {"pid": 120, "name": null, "bundlePath": "/Applications/Nameless Tool.app"}]})");
  rapidjson::Document doc;
  auto& a = doc.GetAllocator();

  rapidjson::Value safari = appRef(*workspace().runningApplication(101), a);
  EXPECT_EQ(toJson(safari), R"({"name":"Safari","names":["Safari","Safari Browser"],"bundleId":"com.apple.Safari",)"
                            R"("pid":101,"front":true})");

  rapidjson::Value nameless = appRef(*workspace().runningApplication(120), a);
  EXPECT_EQ(toJson(nameless), R"({"name":"Tool Display","names":["Tool Display","Nameless Tool"],"bundleId":null,)"
                              R"("pid":120,"front":false})");

  auto point = pointAppRef(101, a);
  ASSERT_TRUE(point);
  EXPECT_EQ(toJson(*point),
            R"({"name":"Safari","names":["Safari","Safari Browser"],"bundleId":"com.apple.Safari","pid":101})");
  EXPECT_FALSE(pointAppRef(0, a));
  EXPECT_FALSE(pointAppRef(-5, a));
  EXPECT_FALSE(pointAppRef(999, a));
}

// A window with its accessibility element, so that the system-wide hit test finds the app there.
std::string appWithWindow(const std::string& pid, std::uint32_t number, const char* extra = "") {
  // The extra text goes right after the name and before the accessibility tree.
  return R"({"pid": )" + pid + R"(, "name": "App)" + pid + R"(")" + extra +
         R"(, "ax": {"children": [{"role": "AXWindow", "windowNumber": )" + std::to_string(number) + "}]}}";
}

// The out-parameter gets the pid of the accessibility element hit at (50, 50), and the return
// value is the chosen process. A see-through background-only overlay gives way to pid 10
// underneath, while an opaque one keeps pid 20. A window of no process under the overlay leaves
// pid 20. The window server's window and this process's window leave the element pid at 0 and pick
// pid 10. Off screen, or with nothing there, both are 0.
TEST(PidAtPoint, TakesTheElementsAppUnlessItIsBackgroundOnly) {
  const std::string self = std::to_string(getpid());
  struct Case {
    const char* what;
    std::string scene;
    pid_t pid;
    pid_t elementPid;
  };
  const Case cases[] = {
      {"a plain window", R"({"apps": [)" + appWithWindow("10", 1) + R"(],
          "windows": [{"number": 1, "owner": 10, "bounds": [0, 0, 400, 300]}]})",
       10, 10},
      {"a see-through background-only overlay",
       R"({"apps": [)" + appWithWindow("20", 2, R"(, "policy": "prohibited")") + ", " + appWithWindow("10", 1) + R"(],
          "windows": [{"number": 2, "owner": 20, "bounds": [0, 0, 1000, 1000], "alpha": 0.01},
                      {"number": 1, "owner": 10, "bounds": [0, 0, 400, 300]}]})",
       10, 20},
      {"an opaque background-only window",
       R"({"apps": [)" + appWithWindow("20", 2, R"(, "policy": "prohibited")") + ", " + appWithWindow("10", 1) + R"(],
          "windows": [{"number": 2, "owner": 20, "bounds": [0, 0, 1000, 1000]},
                      {"number": 1, "owner": 10, "bounds": [0, 0, 400, 300]}]})",
       20, 20},
      {"a window of no process under a background-only overlay",
       R"({"apps": [)" + appWithWindow("20", 2, R"(, "policy": "prohibited")") + R"(],
          "windows": [{"number": 2, "owner": 20, "bounds": [0, 0, 1000, 1000], "alpha": 0.005},
                      {"number": 3, "owner": 0, "bounds": [0, 0, 400, 300]}]})",
       20, 20},
      {"the window server's own window", R"({"apps": [)" + appWithWindow("10", 1) + R"(],
          "windows": [{"number": 9, "owner": 88, "ownerName": "Window Server", "bounds": [0, 0, 1000, 1000]},
                      {"number": 1, "owner": 10, "bounds": [0, 0, 400, 300]}]})",
       10, 0},
      {"this process's window", R"({"apps": [)" + appWithWindow(self, 5) + ", " + appWithWindow("10", 1) + R"(],
          "windows": [{"number": 5, "owner": )" + self + R"(, "bounds": [0, 0, 1000, 1000]},
                      {"number": 1, "owner": 10, "bounds": [0, 0, 400, 300]}]})",
       10, 0},
      {"a window off screen", R"({"apps": [)" + appWithWindow("10", 1) + R"(],
          "windows": [{"number": 1, "owner": 10, "bounds": [0, 0, 400, 300], "onScreen": false}]})",
       0, 0},
      {"nothing there", R"({"apps": [)" + appWithWindow("10", 1) + R"(],
          "windows": [{"number": 1, "owner": 10, "bounds": [500, 500, 400, 300]}]})",
       0, 0},
  };
  for (const Case& c : cases) {
    useScene(c.scene);
    // Starting at -1 shows whether pidAtPoint wrote the element pid, even when 0 is expected.
    pid_t elementPid = -1;
    EXPECT_EQ(pidAtPoint(Point{50, 50}, &elementPid), c.pid) << c.what;
    EXPECT_EQ(elementPid, c.elementPid) << c.what;
    // Without the out-parameter the same pid must come back.
    EXPECT_EQ(pidAtPoint(Point{50, 50}), c.pid) << c.what;
  }
}

}  // namespace
}  // namespace orvel::test
