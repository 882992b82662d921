// The one-shot subcommands, run as the desktop app runs them: a real process, its output and exit
// status.
#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/control_socket.h"
#include "service/cli.h"
#include "support/json.h"
#include "support/sim_fixture.h"
#include "support/temp_dir.h"

namespace orvel::test {
namespace {

// `status` stays -1 when `wait` gives no exit status.
struct ToolRun {
  int status = -1;
  std::string out;
};

// Runs a subcommand against the demo desktop, or against `scene` when one is given.
ToolRun tool(const std::vector<std::string>& args, const std::string& scene = "") {
  // A scene file is written only when a scene is given; otherwise the helper uses its demo
  // desktop.
  TempDir dir;
  std::vector<std::string> env;
  if (!scene.empty()) env.push_back("ORVEL_SIM_SCENE=" + dir.write("scene.json", scene));
  ChildProcess child(HELPER_PATH, args, env);
  // Input is closed at once so a tool that reads standard input sees its end immediately. All
  // output is read before waiting for the exit status.
  child.closeInput();
  ToolRun r;
  r.out = child.readAll();
  r.status = child.wait().value_or(-1);
  return r;
}

// Each case must exit 0. automation prints one state word for the first bundle id and ignores any
// later arguments, and an empty id reads as not-running. automation-all prints an "id state" line
// per argument, and nothing when given none.
TEST(Tools, AutomationReportsTheStateWordOfEachApp) {
  struct Case {
    std::vector<std::string> args;
    const char* out;
  };
  const Case cases[] = {
      {{"automation", "com.apple.Safari"}, "granted\n"},
      {{"automation", "com.apple.finder", "ask", "more", "ignored"}, "denied\n"},
      {{"automation", "com.apple.TextEdit"}, "undetermined\n"},
      {{"automation", "com.apple.Terminal"}, "not-running\n"},
      {{"automation", ""}, "not-running\n"},
      {{"automation-all"}, ""},
      {{"automation-all", "com.apple.Safari", "com.example.none"}, "com.apple.Safari granted\ncom.example.none not-running\n"},
  };
  for (const Case& c : cases) {
    ToolRun r = tool(c.args);
    EXPECT_EQ(r.status, 0) << c.args[0];
    // The last argument labels a failure, since it tells the automation-all cases apart.
    EXPECT_EQ(r.out, c.out) << c.args.back();
  }
}

// Empty names are dropped. Short lowercase names resolve to a bundle id on the demo desktop, and a
// bundle id resolves to itself. A name that resolves to an id already listed still gets its own
// entry. Unresolved names get status unknown and no bundleId.
TEST(Tools, AutomationTargetsNamesUpToTwentyApps) {
  ToolRun none = tool({"automation-targets"});
  EXPECT_EQ(none.out, "{\"targets\":[]}\n");

  ToolRun mixed = tool({"automation-targets", "safari", "", "com.apple.Terminal", "terminal", "Nothing At All",
                        "com.example.none"});
  EXPECT_EQ(mixed.status, 0);
  EXPECT_EQ(mixed.out,
            R"({"targets":[{"name":"safari","bundleId":"com.apple.Safari","status":"granted"},)"
            R"({"name":"com.apple.Terminal","bundleId":"com.apple.Terminal","status":"not-running"},)"
            R"({"name":"terminal","bundleId":"com.apple.Terminal","status":"not-running"},)"
            R"({"name":"Nothing At All","status":"unknown"},{"name":"com.example.none","status":"unknown"}]})"
            "\n");

  // 25 names are given but only the first 20 are listed, so the last entry is app19.
  std::vector<std::string> many{"automation-targets"};
  for (int i = 0; i < 25; ++i) many.push_back("app" + std::to_string(i));
  auto record = parseJson(tool(many).out);
  ASSERT_TRUE(record.IsObject());
  EXPECT_EQ(record["targets"].Size(), 20u);
  EXPECT_STREQ(record["targets"][19]["name"].GetString(), "app19");
}

TEST(Tools, DefaultBrowserPrintsItsBundleIdOrNothing) {
  EXPECT_EQ(tool({"default-browser"}).out, "com.apple.Safari\n");
  // The empty scene has no default browser, so nothing is printed, yet the status is still 0.
  ToolRun without = tool({"default-browser"}, "{}");
  EXPECT_EQ(without.status, 0);
  EXPECT_EQ(without.out, "");
}

// Names come from the system language "de": from the strings table for Odd and from the loctable
// for Vorschau. Plain's displayName is printed without ".app". The tab and line break in Odd's
// name become spaces, so each app stays one tab-separated line. The missing bundle is left out.
TEST(Tools, AppsInfoPrintsDisplayNamesOnOneLineEach) {
  const char* scene = R"({
    "system": {"languages": ["de"]},
    "bundles": {
      "/Applications/Odd.app": {"bundleId": "com.example.odd", "localizations": ["de"],
                                "strings": {"de": {"CFBundleDisplayName": "Tab\tand\nbreak"}}},
      "/Applications/Plain.app": {"bundleId": "com.example.plain", "displayName": "Plain.app"},
      "/Applications/Vorschau.app": {"bundleId": "com.example.preview", "localizations": ["en", "de"],
                                     "loctable": {"de": {"CFBundleDisplayName": "Vorschau"}}}
    }
  })";
  ToolRun r = tool({"apps-info", "com.example.odd", "com.example.missing", "com.example.plain", "com.example.preview"},
                   scene);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "com.example.odd\tTab and break\ncom.example.plain\tPlain\ncom.example.preview\tVorschau\n");
  EXPECT_EQ(tool({"apps-info"}, scene).out, "");
}

// The argument is a pid whose windows are excluded. Each of windows 1 to 6 fails one rule: layer
// 3, width 119 (window 7 passes at width 120), alpha 0.01, a prohibited policy, the excluded pid
// 13, and owner 99 with no app. Window 7 wins, and its coordinates print as doubles, so 20 becomes
// 20.0.
TEST(Tools, FrontWindowSkipsWindowsThatAreNoOrdinaryFrontWindow) {
  const char* scene = R"({
    "apps": [
      {"pid": 10, "name": "Small"}, {"pid": 11, "name": "Glass"}, {"pid": 12, "name": "Agent", "policy": "prohibited"},
      {"pid": 13, "name": "Excluded"}, {"pid": 14, "name": "Editor", "bundleId": "com.example.editor"}
    ],
    "windows": [
      {"number": 1, "owner": 14, "bounds": [0, 0, 900, 700], "layer": 3},
      {"number": 2, "owner": 10, "bounds": [0, 0, 119, 80]},
      {"number": 3, "owner": 11, "bounds": [0, 0, 500, 500], "alpha": 0.01},
      {"number": 4, "owner": 12, "bounds": [0, 0, 500, 500]},
      {"number": 5, "owner": 13, "bounds": [0, 0, 500, 500]},
      {"number": 6, "owner": 99, "bounds": [0, 0, 500, 500]},
      {"number": 7, "owner": 14, "bounds": [10.5, 20, 120, 80], "title": "Draft"}
    ]
  })";
  ToolRun r = tool({"front-window", "13"}, scene);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            R"({"windowId":7,"pid":14,"app":"Editor","bundleId":"com.example.editor","title":"Draft",)"
            R"("x":10.5,"y":20.0,"width":120.0,"height":80.0})"
            "\n");
  EXPECT_EQ(parseJson(tool({"front-window", "14"}, scene).out)["windowId"].GetInt(), 5);
  // A non-numeric argument reads as pid 0, which excludes nothing, so window 5 is chosen. Position
  // 1 means the windowId key comes right after the opening brace.
  EXPECT_EQ(tool({"front-window", "not a pid"}, scene).out.find("\"windowId\":5,"), 1u);  // reads as pid 0
  // Exit status 5 comes with no output when there is no window list or no windows.
  EXPECT_EQ(tool({"front-window", "0"}, R"({"system": {"windowList": false}})").status, 5);
  EXPECT_EQ(tool({"front-window", "0"}, "{}").status, 5);
}

TEST(Tools, FrontWindowNeverPrintsACutOffLine) {
  // A width read as infinity makes the bounds unreadable: that window is skipped like one without bounds.
  struct Case {
    const char* windows;
    int status;
    const char* windowId;  // the key that starts the line, "" for no line
  };
  // A width or height of the maximum double, or an x of minus that value, is unreadable. The first
  // case falls through to window 2, and the next two have no window left and exit 5. Values near
  // 1e300 are still readable and print.
  const Case cases[] = {
      {R"([{"number": 1, "owner": 14, "bounds": [0, 0, 1.7976931348623158e308, 500]},
           {"number": 2, "owner": 14, "bounds": [0, 0, 300, 200]}])", 0, R"({"windowId":2,)"},
      {R"([{"number": 1, "owner": 14, "bounds": [0, 0, 500, -1.7976931348623158e308]}])", 5, ""},
      {R"([{"number": 1, "owner": 14, "bounds": [-1.7976931348623158e308, 0, 500, 500]}])", 5, ""},
      {R"([{"number": 1, "owner": 14, "bounds": [1.5e300, -1.5e300, 1e300, 1e300]}])", 0, R"({"windowId":1,)"},
      // A lone low surrogate in the title is not valid text: it prints as U+FFFD, the line stays whole.
      {R"([{"number": 3, "owner": 14, "bounds": [0, 0, 300, 200], "title": "a\udc00b"}])", 0, R"({"windowId":3,)"},
  };
  for (const Case& c : cases) {
    std::string scene = std::string(R"({"apps": [{"pid": 14, "name": "Editor"}], "windows": )") + c.windows + "}";
    ToolRun r = tool({"front-window", "0"}, scene);
    EXPECT_EQ(r.status, c.status) << c.windows;
    // With an empty `windowId` this starts-with test always passes, so the no-line cases rest on
    // the status and the empty-output branch below.
    EXPECT_EQ(r.out.rfind(c.windowId, 0), 0u) << r.out;
    if (!r.out.empty()) {
      EXPECT_EQ(r.out.back(), '\n');
      EXPECT_TRUE(parseJson(r.out).IsObject()) << r.out;
    }
  }
}

// A pid excludes windows only when it fits the range of process ids. 500 excludes Front, so window
// 2 wins. Values that would wrap to 500 modulo 2^32 or 2^64, and 2147483648, exclude nothing, so
// window 1 stays. Excluding 14 leaves Front's window 1.
TEST(Tools, APidOutsideTheRangeOfProcessIdsExcludesNothing) {
  const char* scene = R"({
    "apps": [{"pid": 500, "name": "Front"}, {"pid": 14, "name": "Back"}],
    "windows": [{"number": 1, "owner": 500, "bounds": [0, 0, 500, 500]},
                {"number": 2, "owner": 14, "bounds": [0, 0, 500, 500]}]
  })";
  struct Case {
    const char* pid;
    int windowId;
  };
  const Case cases[] = {
      {"500", 2},
      {"4294967796", 1},            // 2^32 + 500
      {"-4294966796", 1},           // -2^32 + 500
      {"18446744073709552116", 1},  // 2^64 + 500
      {"2147483648", 1},
      {"14", 1},
      {"not a pid", 1},
  };
  for (const Case& c : cases) {
    auto record = parseJson(tool({"front-window", c.pid}, scene).out);
    ASSERT_TRUE(record.IsObject()) << c.pid;
    EXPECT_EQ(record["windowId"].GetInt(), c.windowId) << c.pid;
  }
}

// watch-window prints x, y, width and height truncated toward zero as exact integers, beyond the
// 32-bit range too. For example, -0.5 prints 0, -1.9 prints -1, 200.9 prints 200 and 1e20 prints
// in full.
TEST(Tools, WatchWindowPrintsBoundsAsTheirExactTruncatedIntegers) {
  struct Case {
    const char* bounds;
    const char* line;
  };
  const Case cases[] = {
      {"[3000000000, -3000000000, 5000000000, 300]", "3000000000 -3000000000 5000000000 300"},
      {"[-0.5, -1.9, 200.9, 1e20]", "0 -1 200 100000000000000000000"},
      {"[2147483647.5, -2147483648.5, 4294967296, 4294967295.9]", "2147483647 -2147483648 4294967296 4294967295"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string scene = dir.write("scene.json", std::string(R"({
      "apps": [{"pid": 21, "name": "Watched", "bundleId": "com.example.watched"}],
      "windows": [{"number": 1, "owner": 21, "bounds": [0, 0, 1.7976931348623158e308, 300]},
                  {"number": 2, "owner": 21, "bounds": )") + c.bounds + "}]}");
    ChildProcess watch(HELPER_PATH, {"watch-window", "com.example.watched"}, {"ORVEL_SIM_SCENE=" + scene});
    EXPECT_EQ(watch.readLine(), c.line);  // the unreadable window in front is skipped
    watch.closeInput();
    EXPECT_EQ(watch.wait(), 0);
  }
}

// The answer follows the scene's screenRecording setting, which is granted on the demo desktop.
TEST(Tools, ScreenAccessTellsWhetherScreenRecordingIsGranted) {
  EXPECT_EQ(tool({"screen-access"}).out, "granted\n");
  EXPECT_EQ(tool({"screen-access"}, R"({"system": {"screenRecording": false}})").out, "denied\n");
}

TEST(Tools, QuitAsksTheAppToQuitAndPrintsNothing) {
  // Two copies of the app and one other app: every copy is asked, the other one is left alone.
  const std::string scene = R"({"apps": [
    {"pid": 30, "name": "Preview", "bundleId": "com.apple.Preview"},
    {"pid": 31, "name": "TextEdit", "bundleId": "com.apple.TextEdit"},
    {"pid": 32, "name": "Preview", "bundleId": "com.apple.Preview"}]})";
  // In the child process, quit prints nothing and exits 0.
  ToolRun r = tool({"quit", "com.apple.Preview"}, scene);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");

  // The program's desktop ends with it, so the same command line runs here to see the requests.
  auto& sim = useScene(scene);
  std::vector<std::string> words{"orvel-mac-helper", "quit", "com.apple.Preview"};
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  // `runCommandLine` takes argc and argv as main would; the first word stands for the program
  // name.
  EXPECT_EQ(runCommandLine(static_cast<int>(argv.size()), argv.data()), 0);
  sim.withDesktop([](sim::Desktop& d) {
    // Both copies, pids 30 and 32, are asked in that order and end up terminated, while pid 31 is
    // left running.
    EXPECT_EQ(d.quitRequests, (std::vector<pid_t>{30, 32}));
    EXPECT_TRUE(d.app(30)->info.terminated);
    EXPECT_FALSE(d.app(31)->info.terminated);
  });
}

TEST(Tools, CopyPressesCommandCAtTheDeviceLevelOnlyWithAccessibility) {
  struct Case {
    const char* scene;
    int status;
    std::size_t events;
  };
  // With accessibility the copy posts two events and exits 0. Without it, it exits with status 3,
  // posts nothing and prints nothing.
  const Case cases[] = {{"{}", 0, 2}, {R"({"system": {"accessibility": false}})", 3, 0}};
  for (const Case& c : cases) {
    ToolRun r = tool({"copy"}, c.scene);
    EXPECT_EQ(r.status, c.status) << c.scene;
    EXPECT_EQ(r.out, "") << c.scene;

    // The program's desktop ends with it, so the same command line runs here to see the events.
    auto& sim = useScene(c.scene);
    std::vector<std::string> words{"orvel-mac-helper", "copy"};
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    EXPECT_EQ(runCommandLine(static_cast<int>(argv.size()), argv.data()), c.status);
    auto posted = sim.postedEvents();
    ASSERT_EQ(posted.size(), c.events) << c.scene;
    // Both events go through the HID tap with the same key code, flags and combined-session
    // source; the first is key down, the second key up.
    for (std::size_t i = 0; i < posted.size(); ++i) {
      EXPECT_EQ(posted[i].route, sim::PostedEvent::Route::HIDTap);
      EXPECT_EQ(posted[i].event.type, i == 0 ? EventType::KeyDown : EventType::KeyUp);
      EXPECT_EQ(posted[i].event.keyCode, 8);
      EXPECT_EQ(posted[i].event.flags, 0x100000u);
      EXPECT_EQ(posted[i].event.source, EventSourceState::CombinedSession);
    }
  }
}

// A line is printed only when the watched state changes. It is "none" while no window of the
// bundle exists, "hidden" when another app's large window is in front, and otherwise the truncated
// bounds.
TEST(Tools, WatchWindowFollowsTheWindowUntilInputEnds) {
  TempDir dir;
  std::string socket = dir.file("desktop.sock");
  std::string scene = dir.write("scene.json", R"({"apps": [{"pid": 20, "name": "Other"}]})");
  ChildProcess watch(HELPER_PATH, {"watch-window", "com.example.watched"},
                     {"ORVEL_SIM_SCENE=" + scene, "ORVEL_SIM_CONTROL=" + socket});
  EXPECT_EQ(watch.readLine(), "none");

  const std::string ok = "{\"ok\":true}";
  EXPECT_EQ(control(socket, R"({"cmd":"add-app","app":{"pid":21,"name":"Watched","bundleId":"com.example.watched"}})"), ok);
  EXPECT_EQ(control(socket, R"({"cmd":"add-window","window":{"number":5,"owner":21,"bounds":[100.7,50.2,640.9,480]}})"), ok);
  EXPECT_EQ(control(socket, R"({"cmd":"add-window","window":{"number":6,"owner":20,"bounds":[0,0,800,600]}})"), ok);
  EXPECT_EQ(watch.readLine(), "hidden");

  // A small window in front does not hide it; the large one going away shows its bounds again.
  EXPECT_EQ(control(socket, R"({"cmd":"set-window","number":6,"set":{"bounds":[0,0,199,600]}})"), ok);
  // Narrowed to width 199, window 6 no longer hides window 5, so its bounds show again, with 100.7
  // truncated to 100.
  EXPECT_EQ(watch.readLine(), "100 50 640 480");
  // Hiding app 20 leaves window 5's bounds unchanged, so no line is printed. The next line comes
  // only after Watched is removed.
  EXPECT_EQ(control(socket, R"({"cmd":"set-app","pid":20,"set":{"hidden":true}})"), ok);
  EXPECT_EQ(control(socket, R"({"cmd":"remove-app","pid":21})"), ok);
  EXPECT_EQ(watch.readLine(), "none");

  watch.closeInput();
  EXPECT_EQ(watch.wait(), 0);
  // After input ends the process exits 0, and no further output arrives within 0.2 s.
  EXPECT_EQ(watch.readAll(0.2), "");  // nothing more after the last change
}

}  // namespace
}  // namespace orvel::test
