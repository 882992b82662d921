// The look command through the real program, over small desktops of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "service/scene_serve.h"

namespace orvel::test {
namespace {

// One display 1512 points wide and 3024 pixels wide, so 2 pixels per point. The scale cases below
// rest on this ratio. It is a bare JSON member, spliced into each scene right after the opening
// brace.
constexpr const char* kDisplay = R"("displays": [{"id": 1, "bounds": [0, 0, 1512, 982], "pixelWidth": 3024}])";

// An editor with one text window (number 301) and an app without windows.
std::string editorScene(const std::string& editorKeys = "") {
  // The caller's `editorKeys` are spliced into the Editor app object right after "active": true,
  // so they must begin with a comma, as in `, "hidden": true`. The empty default leaves the app
  // unchanged. Because "Empty" has no entry in "windows", a look at it finds no window.
  return std::string("{") + kDisplay + R"(,
  "apps": [{"pid": 30, "name": "Editor", "active": true)" + editorKeys + R"(, "ax": {"children": [
      {"role": "AXWindow", "title": "Notes", "windowNumber": 301, "children": [
        {"id": "save", "role": "AXButton", "title": "Save", "frame": [20, 60, 80, 30], "actions": ["AXPress"]},
        {"id": "text", "role": "AXTextArea", "value": "Buy milk", "frame": [20, 100, 700, 400],
         "settable": ["AXValue"]}]}]}},
    {"pid": 31, "name": "Empty"}],
  "windows": [{"number": 301, "owner": 30, "bounds": [0, 40, 800, 600], "title": "Notes"}]})";
}

// Gives the roles in the order the result lists its nodes, so the tests can compare them against
// the tree's order: window first, then its children.
std::vector<std::string> rolesOf(const rapidjson::Value& result) {
  std::vector<std::string> roles;
  for (auto& node : result["nodes"].GetArray()) roles.push_back(node["role"].GetString());
  return roles;
}

TEST(LookWire, TheSameWindowTwiceGivesTheSameIdAndAChangeANewOne) {
  SceneServe serve(editorScene());
  auto first = serve.ask("look", R"({"app": "Editor"})");
  ASSERT_TRUE(first["ok"].GetBool()) << toJson(first);
  // The app is named here in lower case, and the test still expects the same snapshot id as the
  // first look. Name matching therefore ignores case, and an unchanged window gives an unchanged
  // id.
  auto second = serve.ask("look", R"({"app": "editor"})");
  ASSERT_TRUE(second["ok"].GetBool()) << toJson(second);
  std::string id = first["result"]["snapshot"].GetString();
  // The id is exactly eight characters, each a digit or a lower-case letter.
  EXPECT_EQ(id.size(), 8u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz"), std::string::npos);
  EXPECT_EQ(second["result"]["snapshot"].GetString(), id);
  const auto& r = second["result"];
  EXPECT_EQ(r["window"]["number"].GetUint(), 301u);
  EXPECT_STREQ(r["window"]["title"].GetString(), "Notes");
  // The frame comes back as doubles in points, exactly as the scene's bounds give it.
  EXPECT_EQ(toJson(r["window"]["frame"]), "[0.0,40.0,800.0,600.0]");
  EXPECT_EQ(r["app"]["pid"].GetInt(), 30);
  EXPECT_EQ(rolesOf(r), (std::vector<std::string>{"AXWindow", "AXButton", "AXTextArea"}));
  // A plain, visible window with no screenshot requested carries none of these optional members.
  EXPECT_FALSE(r.HasMember("concealed") || r.HasMember("webHidden") || r.HasMember("image") ||
               r.HasMember("imageError") || r.HasMember("cut"));

  // Changes the text area's value through the control socket. The window's contents now differ, so
  // the next look must give a new id.
  ASSERT_TRUE(serve.control(R"({"cmd":"set-attr","pid":30,"element":"text","attr":"AXValue","value":"Buy eggs"})")["ok"]
                  .GetBool());
  // Looking by window number alone reaches the same window as looking by app name.
  auto changed = serve.ask("look", R"({"window": 301})");
  ASSERT_TRUE(changed["ok"].GetBool()) << toJson(changed);
  EXPECT_NE(changed["result"]["snapshot"].GetString(), id);
  // Both snapshots are still there to peek at.
  EXPECT_TRUE(serve.ask("peek", R"({"snapshot": ")" + id + R"("})")["ok"].GetBool());
}

TEST(LookWire, AHiddenApplicationIsConcealedWithOrWithoutAScreenshot) {
  // The Editor app is marked hidden. Its tree is still read, and all three nodes come back.
  SceneServe serve(editorScene(R"(, "hidden": true)"));
  auto with = serve.ask("look", R"({"app": "Editor", "screenshot": true})");
  ASSERT_TRUE(with["ok"].GetBool()) << toJson(with);
  EXPECT_STREQ(with["result"]["concealed"].GetString(), "hidden");
  // A screenshot that was requested but cannot be taken is reported through imageError, and no
  // image member is sent.
  EXPECT_STREQ(with["result"]["imageError"].GetString(), "WINDOW_HIDDEN");
  EXPECT_FALSE(with["result"].HasMember("image"));
  EXPECT_FALSE(with["result"].HasMember("webHidden"));
  EXPECT_EQ(rolesOf(with["result"]).size(), 3u);

  // Without a screenshot request there is no image to fail, so imageError is absent, but the
  // concealment is still reported.
  auto without = serve.ask("look", R"({"app": "Editor"})");
  ASSERT_TRUE(without["ok"].GetBool()) << toJson(without);
  EXPECT_STREQ(without["result"]["concealed"].GetString(), "hidden");
  EXPECT_FALSE(without["result"].HasMember("imageError"));
  EXPECT_FALSE(without["result"].HasMember("image"));
}

// The scale is image pixels per point. The window is 800 × 600 points, which is 1600 × 1200 =
// 1,920,000 pixels. With the defaults, the edge limit gives 1456 / 1600 × 2 ≈ 1.82, while the
// pixel limit gives 2 × √(1150000 / 1920000) ≈ 1.548, so the pixel limit wins. The invalid values
// (0, a string, a negative number, a fraction of a pixel) all fall back to the defaults.
TEST(LookWire, TheScaleFollowsTheEdgeLimitAndTheImage) {
  SceneServe serve(editorScene());
  struct Case {
    const char* args;
    double scale;
  } cases[] = {
      // 800 x 600 points at 2 pixels per point: the edge limit halves it (the pixel limit alone
      // would allow about 0.77).
      {R"({"app": "Editor", "maxEdge": 800})", 1},
      // The defaults (1456, 1150000): the pixel limit is the tighter one.
      {R"({"app": "Editor"})", 2 * std::sqrt(1150000.0 / 1920000)},
      {R"({"app": "Editor", "maxEdge": 0})", 2 * std::sqrt(1150000.0 / 1920000)},
      {R"({"app": "Editor", "maxEdge": "800"})", 2 * std::sqrt(1150000.0 / 1920000)},
      {R"({"app": "Editor", "maxEdge": -5})", 2 * std::sqrt(1150000.0 / 1920000)},
      {R"({"app": "Editor", "maxPixels": 0.9})", 2 * std::sqrt(1150000.0 / 1920000)},
      {R"({"app": "Editor", "maxEdge": 4000, "maxPixels": 120000})", 0.5},  // sqrt(120000 / 480000)
  };
  // SCOPED_TRACE tags each failure with the arguments of its case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    auto reply = serve.ask("look", c.args);
    ASSERT_TRUE(reply["ok"].GetBool()) << toJson(reply);
    EXPECT_NEAR(reply["result"]["scale"].GetDouble(), c.scale, 1e-9);
  }
  // At scale 1 the image is the window's size in points: 800 × 600.
  auto shot = serve.ask("look", R"({"app": "Editor", "maxEdge": 800, "screenshot": true})");
  ASSERT_TRUE(shot["ok"].GetBool()) << toJson(shot);
  const auto& image = shot["result"]["image"];
  EXPECT_STREQ(image["mime"].GetString(), "image/jpeg");
  EXPECT_EQ(image["width"].GetUint(), 800u);
  EXPECT_EQ(image["height"].GetUint(), 600u);
  EXPECT_DOUBLE_EQ(shot["result"]["scale"].GetDouble(), 1);
  // The button's centre (60, 75) lies 60, 35 from the window's corner: image pixels at scale 1.
  EXPECT_EQ(toJson(shot["result"]["nodes"][1]["at"]), "[60,35]");
}

TEST(LookWire, WindowsAndAppsThatAreNotThereAreNamed) {
  SceneServe serve(editorScene());
  // Every unknown window number gives this same message.
  const std::string gone = "That window isn't open any more; look with what: \"apps\" for the current ones";
  struct Case {
    const char* args;
    const char* code;
    std::string message;
  } cases[] = {
      {R"({"window": 999})", "window-not-found", gone},
      {R"({"app": "Editor", "window": 999})", "window-not-found", gone},
      // 2^32 + 301 would wrap onto window 301: it names no window.
      {R"({"window": 4294967597})", "window-not-found", gone},
      {R"({"app": "Editor", "window": 4294967597})", "window-not-found", gone},
      {R"({"window": 1e300})", "window-not-found", gone},
      {R"({"app": "Empty"})", "window-not-found", "Empty has no open window"},
      {R"({"app": "Nothing"})", "app-not-found", "Nothing isn't running; open it with computer_open first"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    auto reply = serve.ask("look", c.args);
    EXPECT_FALSE(reply["ok"].GetBool());
    EXPECT_EQ(codeOf(reply), c.code);
    EXPECT_EQ(messageOf(reply), c.message);
  }
  // A window number of 0.5 or below counts as none given: the front app's window is read.
  auto front = serve.ask("look", R"({"window": 0.5})");
  EXPECT_EQ(front["result"]["window"]["number"].GetUint(), 301u) << toJson(front);
}

TEST(LookWire, WithNothingInFrontThereIsNoApp) {
  // No app is marked active, and the look names none, so there is nothing in front to read.
  SceneServe serve(std::string("{") + kDisplay + R"(, "apps": [{"pid": 30, "name": "Editor"}]})");
  auto reply = serve.ask("look", "{}");
  EXPECT_EQ(codeOf(reply), "app-not-found");
  // The app-not-found wording is reused with "No app" where a name would go.
  EXPECT_EQ(messageOf(reply), "No app isn't running; open it with computer_open first");
}

TEST(LookWire, TheFirstLookPreparesTheApplicationAndTheSecondDoesNot) {
  // The tree appears only once AXManualAccessibility is set.
  SceneServe serve(editorScene(R"(, "lazyTree": "attribute")"));
  // The lazy tree appears only because this first look sets AXManualAccessibility. Its full tree
  // shows that the attribute was set before the walk.
  auto first = serve.ask("look", R"({"app": "Editor"})");
  ASSERT_TRUE(first["ok"].GetBool()) << toJson(first);
  EXPECT_EQ(rolesOf(first["result"]), (std::vector<std::string>{"AXWindow", "AXButton", "AXTextArea"}));
  // Reads the attribute back from a dump of the scene. It returns "unset" when the app's ax object
  // has no such attribute.
  auto manual = [&serve] {
    auto dump = serve.control(R"({"cmd":"dump"})");
    const auto& app = dump["scene"]["apps"][0]["ax"];
    return app.HasMember("attrs") && app["attrs"].HasMember("AXManualAccessibility")
               ? toJson(app["attrs"]["AXManualAccessibility"])
               : "unset";
  };
  EXPECT_EQ(manual(), "true");
  // The attribute is turned off again so the test can see whether a second look turns it back on.
  ASSERT_TRUE(serve.control(R"({"cmd":"set-attr","pid":30,"attr":"AXManualAccessibility","value":false})")["ok"]
                  .GetBool());
  auto second = serve.ask("look", R"({"app": "Editor"})");
  ASSERT_TRUE(second["ok"].GetBool()) << toJson(second);
  // The value stays false, so the preparation happens only on the first look at this app in this
  // serve.
  EXPECT_EQ(manual(), "false");  // not prepared again
}

TEST(LookWire, AFirstWalkThatFindsAlmostNothingIsRepeatedAfterAWait) {
  // The first read starts the build, which takes 600 ms: the warm-up's 400 ms are not enough, the
  // second walk 400 ms later finds the contents.
  SceneServe serve(editorScene(R"(, "lazyTree": "touch", "lazyTreeAfterMs": 600)"));
  auto reply = serve.ask("look", R"({"app": "Editor"})");
  ASSERT_TRUE(reply["ok"].GetBool()) << toJson(reply);
  EXPECT_EQ(rolesOf(reply["result"]), (std::vector<std::string>{"AXWindow", "AXButton", "AXTextArea"}));
}

TEST(LookWire, ACancelDuringASlowWalkStoresNothing) {
  // 40 rows of one cell each, every generated element taking 50 ms to answer: about 6 s to walk.
  SceneServe serve(std::string("{") + kDisplay + R"(,
    "apps": [{"pid": 30, "name": "Sheet", "active": true, "ax": {"children": [
      {"role": "AXWindow", "title": "Big", "windowNumber": 301, "children": [
        {"id": "table", "role": "AXTable", "frame": [0, 40, 800, 600],
         "generate": {"rows": 40, "cells": 1, "delay": 0.05}}]}]}}],
    "windows": [{"number": 301, "owner": 30, "bounds": [0, 40, 800, 600]}]})");
  auto start = std::chrono::steady_clock::now();
  // Sent without waiting so that the cancel can arrive while the look is still running.
  serve.send(R"({"id":7,"cmd":"look","args":{"app":"Sheet"}})");
  // 900 ms puts the cancel inside the table's roughly 6 s walk.
  std::this_thread::sleep_for(std::chrono::milliseconds(900));  // past the warm-up, inside the walk
  serve.send(R"({"id":8,"cmd":"cancel","args":{"target":7}})");
  // The cancel is answered first, and the cancelled look's own error reply follows it.
  auto cancelReply = serve.next();
  EXPECT_EQ(cancelReply["id"].GetInt(), 8);
  auto reply = serve.next();
  EXPECT_EQ(reply["id"].GetInt(), 7);
  EXPECT_EQ(codeOf(reply), "cancelled");
  EXPECT_EQ(messageOf(reply), "stopped while reading the window");
  // Four seconds is well short of the full walk, so meeting this limit shows the walk stopped.
  EXPECT_LT(secondsSince(start), 4.0) << "the walk went on after the cancel";
  // A cancelled look leaves no snapshot of the app behind.
  auto peek = serve.ask("peek", R"({"app": "Sheet"})");
  EXPECT_EQ(codeOf(peek), "snapshot-gone");
  EXPECT_EQ(messageOf(peek), "There's no snapshot of Sheet yet; look at it with computer_look first");
}

// The assistant only knows snapshots whose look it was answered: a look whose result cannot be
// written (here a real look whose result then holds a NaN) stores nothing, so a peek finds no
// snapshot from it and none it was told about is pushed out of the store by such looks.
TEST(LookWire, ALookWhoseReplyCannotBeWrittenStoresNoSnapshot) {
  // This build of the program has the extra test-look-unwritable command.
  SceneServe serve(editorScene(), TEST_HELPER_PATH);
  auto unwritable = [&serve] {
    auto reply = serve.ask("test-look-unwritable", R"({"app": "Editor"})");
    EXPECT_EQ(codeOf(reply), "internal");
    EXPECT_EQ(messageOf(reply), "the result could not be written");
  };
  unwritable();
  // The look whose reply failed left nothing behind for a peek by app to find.
  auto peek = serve.ask("peek", R"({"app": "Editor", "elements": [1]})");
  EXPECT_EQ(codeOf(peek), "snapshot-gone") << toJson(peek);

  auto look = serve.ask("look", R"({"app": "Editor"})");
  ASSERT_TRUE(look["ok"].GetBool()) << toJson(look);
  std::string seen = look["result"]["snapshot"].GetString();
  // Eight unanswered looks at eight different contents: each would push out the oldest snapshot.
  for (int i = 1; i <= 8; ++i) {
    ASSERT_TRUE(serve.control(R"({"cmd":"set-attr","pid":30,"element":"save","attr":"AXTitle","value":"Save )" +
                              std::to_string(i) + R"("})")["ok"].GetBool());
    unwritable();
  }
  // The snapshot the assistant was actually told about survives all eight failed looks.
  peek = serve.ask("peek", R"({"snapshot": ")" + seen + R"(", "elements": [1]})");
  ASSERT_TRUE(peek["ok"].GetBool()) << "the snapshot the assistant saw was pushed out: " << toJson(peek);
  // Element 1 is the button, whose title changed after the look, so the peek marks it stale.
  EXPECT_TRUE(peek["result"]["elements"][0]["stale"].GetBool()) << "the button was renamed since";
}

// A browser with an embedded web engine whose page appears 300 ms after it is asked for; window
// 402 of another app lies over all of the browser's window 401 unless moved away.
// Keeping a window drawn while covered needs the window server's private routes of macOS 26.
std::string browserScene(bool covered) {
  // When covered, window 402 spans [0, 0, 900, 700] and contains all of 401's [0, 60, 800, 560].
  // Otherwise 402 sits off to the side at x 1000. The Electron framework in the bundle marks the
  // browser as using an embedded web engine.
  return std::string("{") + kDisplay + R"(, "system": {"os": "26.0"},
    "apps": [{"pid": 40, "name": "Browser", "bundlePath": "/Applications/Browser.app", "webContentAfterMs": 300,
              "ax": {"children": [
      {"role": "AXWindow", "title": "Page", "windowNumber": 401, "children": [
        {"role": "AXGroup", "frame": [0, 100, 800, 500], "children": [
          {"role": "AXWebArea", "url": "https://example.com/news", "frame": [0, 100, 800, 500], "children": [
            {"role": "AXLink", "title": "Top story", "frame": [10, 110, 100, 20], "actions": ["AXPress"]}]}]}]}]}},
     {"pid": 41, "name": "Cover", "ax": {"children": [{"role": "AXWindow", "windowNumber": 402}]}}],
    "bundles": {"/Applications/Browser.app": {"frameworks": ["Electron Framework.framework"]}},
    "windows": [{"number": 402, "owner": 41, "bounds": )" +
         (covered ? "[0, 0, 900, 700]" : "[1000, 0, 100, 100]") + R"(},
                {"number": 401, "owner": 40, "bounds": [0, 60, 800, 560], "title": "Page"}]})";
}

TEST(LookWire, LazyWebContentIsWaitedForUnlessTheWindowIsCovered) {
  {
    SceneServe serve(browserScene(false));
    // Uncovered, the look waits the 300 ms for the page, and the link and the page's URL are
    // reported.
    auto reply = serve.ask("look", R"({"app": "Browser"})");
    ASSERT_TRUE(reply["ok"].GetBool()) << toJson(reply);
    EXPECT_EQ(rolesOf(reply["result"]), (std::vector<std::string>{"AXWindow", "AXGroup", "AXWebArea", "AXLink"}));
    EXPECT_STREQ(reply["result"]["url"].GetString(), "https://example.com/news");
    EXPECT_FALSE(reply["result"].HasMember("webHidden"));
  }
  {
    SceneServe serve(browserScene(true));
    auto start = std::chrono::steady_clock::now();
    // Covered, the look does not wait for the web content. The tree stops at the group, and
    // webHidden is set.
    auto reply = serve.ask("look", R"({"app": "Browser"})");
    ASSERT_TRUE(reply["ok"].GetBool()) << toJson(reply);
    EXPECT_TRUE(reply["result"]["webHidden"].GetBool());
    EXPECT_EQ(rolesOf(reply["result"]), (std::vector<std::string>{"AXWindow", "AXGroup"}));
    EXPECT_FALSE(reply["result"].HasMember("url"));
    // Warm-up and second walk take 800 ms; thirty polls would take three seconds more.
    EXPECT_LT(secondsSince(start), 2.5) << "the look polled a covered window";
  }
}

TEST(LookWire, OrvelsSiteInAToolbarAddressFieldRefusesTheLook) {
  // Builds a window whose toolbar text field holds the given address, plus enough page text for a
  // normal read.
  auto scene = [](const std::string& address) {
    return std::string("{") + kDisplay + R"(,
      "apps": [{"pid": 50, "name": "Surfer", "active": true, "ax": {"children": [
        {"role": "AXWindow", "title": "Tab", "windowNumber": 501, "children": [
          {"role": "AXToolbar", "children": [{"role": "AXTextField", "value": ")" + address + R"(",
                                              "settable": ["AXValue"]}]},
          {"role": "AXStaticText", "value": "Welcome to a page with plenty of text in it, more than enough."}]}]}}],
      "windows": [{"number": 501, "owner": 50, "bounds": [0, 40, 800, 600]}]})";
  };
  // A bare host with a path, a subdomain with a scheme, and an upper-case host are all refused.
  for (const char* address : {"orvel.ai/chat", "https://app.orvel.ai/", "https://ORVEL.AI"}) {
    SCOPED_TRACE(address);
    SceneServe serve(scene(address));
    auto reply = serve.ask("look", R"({"app": "Surfer"})");
    EXPECT_EQ(codeOf(reply), "app-not-allowed");
    EXPECT_EQ(messageOf(reply), "That's Orvel's own site; Orvel can't look at or operate it");
    // A refused look stores no snapshot either.
    EXPECT_EQ(codeOf(serve.ask("peek", R"({"app": "Surfer"})")), "snapshot-gone");
  }
  SceneServe serve(scene("notorvel.ai/chat"));
  auto reply = serve.ask("look", R"({"app": "Surfer"})");
  ASSERT_TRUE(reply["ok"].GetBool()) << toJson(reply);
  EXPECT_STREQ(reply["result"]["url"].GetString(), "https://notorvel.ai/chat");
}

TEST(LookWire, OrvelItselfIsNotLookedAt) {
  // The pid is the string "parent", which is how the scene names this app as the running program
  // itself.
  SceneServe serve(std::string("{") + kDisplay + R"(,
    "apps": [{"pid": "parent", "name": "Orvel", "bundleId": "ai.orvel.desktop", "ax": {"children": [
      {"role": "AXWindow", "title": "Chat", "windowNumber": 601}]}}],
    "windows": [{"number": 601, "owner": "parent", "bounds": [0, 40, 800, 600]}]})");
  // The app is reached three ways: by name, by window number, and by app name with 2^32 + 601,
  // which would wrap onto window 601. All three are refused with the same message.
  for (const char* args : {R"({"app": "Orvel"})", R"({"window": 601})", R"({"app": "Orvel", "window": 4294967897})"}) {
    SCOPED_TRACE(args);
    auto reply = serve.ask("look", args);
    EXPECT_EQ(codeOf(reply), "app-not-allowed");
    EXPECT_EQ(messageOf(reply), "That's Orvel itself; Orvel can't look at or operate its own windows");
  }
}

}  // namespace
}  // namespace orvel::test
