// The apps command over a small desktop of its own, through the real program.
#include <gtest/gtest.h>

#include <map>

#include "support/child_process.h"
#include "support/control_socket.h"
#include "support/json.h"
#include "support/temp_dir.h"

namespace orvel::test {
namespace {

// Two displays; the user's apps (the front one with a minimized window, one on the second display,
// two copies of one app) beside apps that are not the user's own: Orvel itself, a background
// agent, a menu-bar accessory and a system prompt. Installed bundles lie one and two folders deep
// and in the home folder's Applications.
constexpr const char* kScene = R"({
  "system": {"home": "/Users/demo"},
  "displays": [
    {"id": 1, "bounds": [0, 0, 1512, 982], "main": true, "visible": [0, 37, 1512, 870]},
    {"id": 2, "bounds": [1512, 0, 1920, 1080], "visible": [1512, 25, 1920, 1055]}],
  "apps": [
    {"pid": 410, "name": "TextEdit", "bundleId": "com.apple.TextEdit", "bundlePath": "/System/Applications/TextEdit.app",
     "active": true, "ax": {"children": [
       {"role": "AXWindow", "subrole": "AXStandardWindow", "title": "Shopping list.txt", "windowNumber": 2001},
       {"role": "AXWindow", "subrole": "AXStandardWindow", "title": "Old draft.txt", "windowNumber": 2002,
        "minimized": true, "frame": [160, 120, 700, 500]}]}},
    {"pid": 640, "name": "System Settings", "bundleId": "com.apple.systempreferences",
     "bundlePath": "/System/Applications/System Settings.app"},
    {"pid": 700, "name": "Preview", "bundleId": "com.apple.Preview", "bundlePath": "/System/Applications/Preview.app"},
    {"pid": 701, "name": "Preview", "bundleId": "com.apple.Preview", "bundlePath": "/System/Applications/Preview.app"},
    {"pid": "parent", "name": "Orvel", "bundleId": "ai.orvel.desktop", "bundlePath": "/Applications/Orvel.app"},
    {"pid": 830, "name": "Backup Agent", "bundleId": "com.example.backupagent",
     "bundlePath": "/Library/Application Support/Backup/Backup Agent.app", "policy": "prohibited"},
    {"pid": 840, "name": "Menu Clock", "bundleId": "com.example.menuclock",
     "bundlePath": "/Users/demo/Applications/Menu Clock.app", "policy": "accessory"},
    {"pid": 88, "name": "SecurityAgent", "bundleId": "com.apple.SecurityAgent",
     "bundlePath": "/System/Library/Frameworks/Security.framework/Versions/A/MachServices/SecurityAgent.bundle",
     "policy": "accessory"}],
  "windows": [
    {"number": 8401, "owner": 840, "bounds": [1260, 40, 240, 180], "title": "Clock"},
    {"number": 8301, "owner": 830, "bounds": [1180, 780, 300, 140], "title": "Backing up"},
    {"number": 2001, "owner": 410, "bounds": [120, 90, 800, 600], "title": "Shopping list.txt"},
    {"number": 6001, "owner": "parent", "bounds": [1000, 120, 480, 700], "title": "Orvel"},
    {"number": 5001, "owner": 640, "bounds": [1600, 60, 700, 600], "title": "General"},
    {"number": 8001, "owner": 700, "bounds": [400, 200, 700, 520], "title": "Receipt.pdf"},
    {"number": 8002, "owner": 701, "bounds": [450, 240, 700, 520], "title": "Boarding pass.pdf"},
    {"number": 8801, "owner": 88, "bounds": [560, 300, 420, 260], "title": "Authenticate"},
    {"number": 2002, "owner": 410, "bounds": [160, 120, 700, 500], "title": "Old draft.txt", "onScreen": false}],
  "bundles": {
    "/Applications/Orvel.app": {"info": {"CFBundleIdentifier": "ai.orvel.desktop", "CFBundleName": "Orvel"}},
    "/Applications/Utilities/Terminal.app": {"info": {"CFBundleIdentifier": "com.apple.Terminal",
      "CFBundleName": "Terminal", "CFBundleDisplayName": "Terminal"}},
    "/Applications/Tools/Deep/Hidden.app": {"info": {"CFBundleIdentifier": "com.example.hidden",
      "CFBundleName": "Hidden"}},
    "/Users/demo/Applications/Menu Clock.app": {"info": {"CFBundleIdentifier": "com.example.menuclock",
      "CFBundleName": "MenuClock", "CFBundleDisplayName": "Menu Clock"}}}
})";

// Starts the helper's serve subcommand on the scene in kScene and gives each test its own process
// and temp folder. dir_ is declared before child_, so it is built first and the child_ initializer
// can already write the scene file and name the socket inside it; child_ is also destroyed before
// dir_.
class SceneServe {
 public:
  SceneServe()
      : child_(HELPER_PATH, {"serve"},
               {"ORVEL_SIM_SCENE=" + dir_.write("scene.json", kScene), "ORVEL_SIM_CONTROL=" + socket()}) {
    // Drops the first line serve writes, its ready event; otherwise the first request would read
    // that event as its reply.
    child_.readLine();
  }
  // Replies are matched by order, not by id, so only one request may be outstanding at a time.
  rapidjson::Document request(const std::string& line) {
    child_.send(line + "\n");
    return parseJson(child_.readLine().value_or(""));
  }
  // The control socket path is used twice: handed to the child in ORVEL_SIM_CONTROL, and used by
  // tests to change the simulated system.
  std::string socket() const { return dir_.file("desktop.sock"); }

 private:
  TempDir dir_;
  ChildProcess child_;
};

// The app entries of an apps result by name (the last one of a name wins).
std::map<std::string, const rapidjson::Value*> byName(const rapidjson::Value& result) {
  // Assigning into the map overwrites, so the two Preview copies (pids 700 and 701) collapse into
  // one entry; TwoCopiesOfOneAppAreBothListed counts the raw array for that reason.
  std::map<std::string, const rapidjson::Value*> apps;
  for (const auto& app : result["apps"].GetArray()) apps[app["name"].GetString()] = &app;
  return apps;
}

// Checks the plain apps command without args against the scene: which apps are left out,
// TextEdit's windows, and the displays.
TEST(AppsWire, ListsTheAppsTheUserWorksWithAndTheirWindows) {
  SceneServe serve;
  auto reply = serve.request(R"({"id":1,"cmd":"apps"})");
  ASSERT_TRUE(reply["ok"].GetBool());
  const auto& result = reply["result"];
  auto apps = byName(result);
  // These are the scene's app with pid "parent", the one with policy "prohibited", and the two
  // with policy "accessory"; each must be missing even though all of them own windows.
  for (const char* absent : {"Orvel", "Menu Clock", "Backup Agent", "SecurityAgent"}) {
    EXPECT_EQ(apps.count(absent), 0u) << absent << " is no ordinary app of the user's";
  }
  ASSERT_EQ(apps.count("TextEdit"), 1u);
  const auto& textEdit = *apps["TextEdit"];
  EXPECT_TRUE(textEdit["front"].GetBool());
  EXPECT_FALSE(textEdit["hidden"].GetBool());
  EXPECT_EQ(textEdit["bundleId"], "com.apple.TextEdit");
  const auto& windows = textEdit["windows"];
  ASSERT_EQ(windows.Size(), 2u);
  EXPECT_EQ(windows[0]["number"].GetInt(), 2001);
  EXPECT_EQ(windows[0]["title"], "Shopping list.txt");
  // The frame is window 2001's bounds [120, 90, 800, 600] from the window list, written out as
  // doubles.
  EXPECT_EQ(toJson(windows[0]["frame"]), "[120.0,90.0,800.0,600.0]");
  // Its origin x = 120 lies inside display 1's bounds (0 to 1512), so the window is on display 1.
  EXPECT_EQ(windows[0]["display"].GetInt(), 1);
  // An on-screen window carries no offScreen key at all, rather than offScreen false.
  EXPECT_FALSE(windows[0].HasMember("offScreen"));
  // Window 2002 is minimized in the accessibility tree and has onScreen false in the window list;
  // it is listed second, flagged offScreen.
  EXPECT_EQ(windows[1]["number"].GetInt(), 2002);  // minimized
  EXPECT_TRUE(windows[1]["offScreen"].GetBool());
  // Window 5001 starts at x = 1600, past display 2's left edge of 1512, so it is on display 2.
  EXPECT_EQ(apps["System Settings"]->operator[]("windows")[0]["display"].GetInt(), 2);
  // Installed bundles are reported only when the args ask for them.
  EXPECT_FALSE(result.HasMember("installed"));

  // Displays report their full bounds as frame, not the visible rectangle, and display 2 gets main
  // false although the scene leaves main out.
  EXPECT_EQ(toJson(result["displays"]),
            R"([{"id":1,"frame":[0.0,0.0,1512.0,982.0],"main":true},)"
            R"({"id":2,"frame":[1512.0,0.0,1920.0,1080.0],"main":false}])");
}

TEST(AppsWire, TwoCopiesOfOneAppAreBothListed) {
  SceneServe serve;
  auto reply = serve.request(R"({"id":1,"cmd":"apps"})");
  int previews = 0;
  for (const auto& app : reply["result"]["apps"].GetArray()) previews += app["name"] == "Preview" ? 1 : 0;
  EXPECT_EQ(previews, 2);
}

TEST(AppsWire, OffScreenWindowsNeedTheAccessibilityPermission) {
  SceneServe serve;
  // Switches accessibility off through the control socket before asking; the socket answers
  // {"ok":true}.
  EXPECT_EQ(control(serve.socket(), R"({"cmd":"system","set":{"accessibility":false}})"), "{\"ok\":true}");
  auto reply = serve.request(R"({"id":1,"cmd":"apps"})");
  const auto& windows = (*byName(reply["result"])["TextEdit"])["windows"];
  // Only window 2001 remains: the minimized 2002 is dropped once accessibility is off.
  ASSERT_EQ(windows.Size(), 1u);
  EXPECT_EQ(windows[0]["number"].GetInt(), 2001);
}

TEST(AppsWire, InstalledAppsComeWhenAskedFor) {
  SceneServe serve;
  // Values that turn the installed list on: true and non-zero numbers, including a negative
  // fraction.
  for (const char* yes : {"true", "1", "-2.5"}) {
    // The same serve process answers all seven requests in turn.
    auto reply = serve.request(std::string(R"({"id":1,"cmd":"apps","args":{"installed":)") + yes + "}}");
    const auto& installed = reply["result"]["installed"];
    ASSERT_TRUE(installed.IsArray()) << yes;
    std::map<std::string, std::string> found;
    for (const auto& app : installed.GetArray()) found[app["bundleId"].GetString()] = app["name"].GetString();
    // Terminal sits one folder below /Applications, in Utilities.
    EXPECT_EQ(found["com.apple.Terminal"], "Terminal") << "one folder deep is scanned";
    // Menu Clock is found under the scene's home folder, /Users/demo/Applications, and is named by
    // its CFBundleDisplayName "Menu Clock", not its CFBundleName "MenuClock".
    EXPECT_EQ(found["com.example.menuclock"], "Menu Clock") << "the home folder's Applications is scanned";
    // Hidden lies in /Applications/Tools/Deep, two folders down, so it is not found.
    EXPECT_EQ(found.count("com.example.hidden"), 0u) << "two folders deep is not scanned";
  }
  // false, 0, null and even a string such as "yes" all leave the installed key out of the result.
  for (const char* no : {"false", "0", "\"yes\"", "null"}) {
    auto reply = serve.request(std::string(R"({"id":1,"cmd":"apps","args":{"installed":)") + no + "}}");
    EXPECT_FALSE(reply["result"].HasMember("installed")) << no;
  }
}

}  // namespace
}  // namespace orvel::test
