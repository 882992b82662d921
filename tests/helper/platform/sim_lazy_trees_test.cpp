// Applications that build their accessibility tree or web content only when asked, and hit
// testing through the topmost window.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <tuple>

#include "platform/accessibility.h"
#include "platform/sim/scene_loader.h"
#include "platform/sim/scene_writer.h"
#include "platform/sky_light.h"
#include "support/sim_fixture.h"

namespace orvel::test {
namespace {

// Collects the AXRole of each AXChildren entry, using "?" for a child whose role is not a string.
// It returns an empty vector both when the element has no children and when the AXChildren read
// fails, so tests cannot tell an unbuilt tree from an unreadable one.
std::vector<std::string> childRoles(const ElementRef& element) {
  Value children;
  std::vector<std::string> roles;
  if (accessibility().axCopyAttributeValue(element, "AXChildren", children) != kAXErrorSuccess) return roles;
  for (const Value& c : *children.asList()) {
    Value role;
    accessibility().axCopyAttributeValue(*c.asElement(), "AXRole", role);
    roles.push_back(role.asString() ? *role.asString() : "?");
  }
  return roles;
}

// Returns the first entry of the application's AXWindows, or a default ElementRef when the list is
// absent or empty.
ElementRef firstWindow(pid_t pid) {
  Value windows;
  accessibility().axCopyAttributeValue(accessibility().axCreateApplication(pid), "AXWindows", windows);
  return windows.asList() && !windows.asList()->empty() ? *windows.asList()->front().asElement() : ElementRef();
}

// Builds a scene with app 30 owning window 5 (holding one "Go" button) and a menu bar. The keys
// are spliced in before "ax" and followed by a comma, so they must be whole JSON members with no
// trailing comma.
std::string lazyApp(const std::string& keys) {
  return R"({"apps": [{"pid": 30, "name": "Lazy", )" + keys + R"(, "ax": {"children": [
    {"role": "AXWindow", "title": "Main", "windowNumber": 5, "children": [{"role": "AXButton", "title": "Go"}]},
    {"role": "AXMenuBar"}]}}],
  "windows": [{"number": 5, "owner": 30, "bounds": [0, 0, 400, 300]}]})";
}

// Each pass loads a fresh scene, so a tree built under the first attribute cannot satisfy the
// second. Only the window's contents wait; the application's own children are there from the
// start. Setting false is accepted but builds nothing, and only true makes the button appear.
TEST(SimLazyTrees, AnAttributeBuiltTreeAppearsOnlyOnceEitherAttributeIsSet) {
  for (const char* attribute : {"AXManualAccessibility", "AXEnhancedUserInterface"}) {
    SCOPED_TRACE(attribute);
    useScene(lazyApp(R"("lazyTree": "attribute")"));
    ElementRef app = accessibility().axCreateApplication(30);
    ElementRef window = firstWindow(30);
    EXPECT_TRUE(childRoles(window).empty());
    EXPECT_EQ(childRoles(app), (std::vector<std::string>{"AXWindow", "AXMenuBar"}));  // the app's own level is there
    EXPECT_EQ(accessibility().axSetAttributeValue(app, attribute, Value::boolean(false)), kAXErrorSuccess);
    EXPECT_TRUE(childRoles(window).empty());
    EXPECT_EQ(accessibility().axSetAttributeValue(app, attribute, Value::boolean(true)), kAXErrorSuccess);
    // Unlike the touch mode below, no wait is needed here: the tree is there on the next read
    // after the attribute is set.
    EXPECT_EQ(childRoles(window), std::vector<std::string>{"AXButton"});
    Value set;
    ASSERT_EQ(accessibility().axCopyAttributeValue(app, attribute, set), kAXErrorSuccess);
    EXPECT_TRUE(set.truthy());
  }
}

// In touch mode the first read starts a 60 ms build, and reads before it is due still see nothing.
// The 80 ms sleep leaves a 20 ms margin past the due time.
TEST(SimLazyTrees, ATouchBuiltTreeIsMissingAtTheFirstReadAndThereAfterItsDelay) {
  useScene(lazyApp(R"("lazyTree": "touch", "lazyTreeAfterMs": 60)"));
  ElementRef window = firstWindow(30);
  EXPECT_TRUE(childRoles(window).empty());
  EXPECT_TRUE(childRoles(window).empty());  // still building
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  EXPECT_EQ(childRoles(window), std::vector<std::string>{"AXButton"});
  // Setting the attributes does nothing for such an app beyond being accepted.
  EXPECT_EQ(accessibility().axSetAttributeValue(accessibility().axCreateApplication(30), "AXManualAccessibility",
                                                Value::boolean(true)),
            kAXErrorSuccess);
}

// Without a lazyTree key the window's button is there at once. Setting AXManualAccessibility is
// refused with kAXErrorAttributeUnsupported rather than silently accepted.
TEST(SimLazyTrees, AnOrdinaryAppRefusesTheAttributesUnlessTheSceneMakesThemSettable) {
  useScene(lazyApp(R"("policy": "regular")"));
  ElementRef app = accessibility().axCreateApplication(30);
  EXPECT_EQ(accessibility().axSetAttributeValue(app, "AXManualAccessibility", Value::boolean(true)),
            kAXErrorAttributeUnsupported);
  EXPECT_EQ(childRoles(firstWindow(30)), std::vector<std::string>{"AXButton"});
}

// A browser whose bundle embeds a web engine; window 6 of another app can cover its window 5.
std::string browser(const std::string& frameworks, bool covered) {
  // The bundle's frameworks list decides whether webContentAfterMs delays the web area. When
  // covered, windows 6 and 7 of app 41 come before window 5 in the list and so lie in front of it.
  // Window 6 spans x 0..250 and window 7 spans x 240..440, both over y 0..320. Together they hide
  // all of window 5 (x 10..410, y 10..310).
  return R"({"apps": [{"pid": 40, "name": "Browser", "bundlePath": "/Applications/Browser.app",
      "webContentAfterMs": 60, "ax": {"children": [
    {"role": "AXWindow", "title": "Page", "windowNumber": 5, "children": [
      {"role": "AXGroup", "children": [{"id": "web", "role": "AXWebArea", "url": "https://example.com/",
                                        "busy": true}]}]}]}},
    {"pid": 41, "name": "Other"}],
  "bundles": {"/Applications/Browser.app": {"frameworks": [)" + frameworks + R"(]}},
  "windows": [)" + (covered ? R"({"number": 6, "owner": 41, "bounds": [0, 0, 250, 320]},
                                 {"number": 7, "owner": 41, "bounds": [240, 0, 200, 320]},)" : "") +
         R"({"number": 5, "owner": 40, "bounds": [10, 10, 400, 300]}]})";
}

// Returns the first child of the app's first window. It dereferences that child without checking,
// so the scene must give the window at least one child.
ElementRef group(pid_t pid) {
  Value children;
  accessibility().axCopyAttributeValue(firstWindow(pid), "AXChildren", children);
  return *children.asList()->front().asElement();
}

// A Chromium Embedded Framework bundle delays the web area by 60 ms. Once it appears, it keeps the
// scene's busy flag and URL.
TEST(SimLazyTrees, AWebEnginesWebAreaAppearsAfterItsDelay) {
  useScene(browser(R"("Chromium Embedded Framework.framework")", false));
  ElementRef g = group(40);
  EXPECT_TRUE(childRoles(g).empty());
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  EXPECT_EQ(childRoles(g), std::vector<std::string>{"AXWebArea"});
  Value children, busy, url;
  accessibility().axCopyAttributeValue(g, "AXChildren", children);
  ElementRef web = *children.asList()->front().asElement();
  ASSERT_EQ(accessibility().axCopyAttributeValue(web, "AXElementBusy", busy), kAXErrorSuccess);
  EXPECT_TRUE(busy.truthy());
  ASSERT_EQ(accessibility().axCopyAttributeValue(web, "AXURL", url), kAXErrorSuccess);
  EXPECT_EQ(*url.asUrl(), "https://example.com/");
}

// Sparkle is not a web engine, so no delay applies and the web area is there on the first read.
TEST(SimLazyTrees, WithoutAWebEngineTheWebAreaIsThereAtOnce) {
  useScene(browser(R"("Sparkle.framework")", false));
  EXPECT_EQ(childRoles(group(40)), std::vector<std::string>{"AXWebArea"});
}

// While window 5 is fully covered, the 60 ms delay never completes, even after 80 ms of waiting.
TEST(SimLazyTrees, ACoveredWindowsWebAreaNeverAppearsUntilUncoveredOrPinned) {
  useScene(browser(R"("Electron Framework.framework")", true));
  ElementRef g = group(40);
  EXPECT_TRUE(childRoles(g).empty());
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  EXPECT_TRUE(childRoles(g).empty());
  // Turning the window's occlusion notifications off keeps the engine drawing.
  bool previous = false;
  // A return of 0 means success, and `previous` receives the prior setting. With notifications
  // off, the covered window counts as seen.
  ASSERT_EQ(skyLight().slsPackagesEnableWindowOcclusionNotifications(1, 5, false, &previous), 0);
  EXPECT_TRUE(childRoles(g).empty());  // first asked while seen: due 60 ms from now
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  EXPECT_EQ(childRoles(g), std::vector<std::string>{"AXWebArea"});

  // A window only partly covered counts as seen.
  auto& partly = useScene(browser(R"("electron.framework")", true));
  // The list order is 6, 7, 5, so erasing index 1 removes window 7. Window 6 then covers only x
  // 10..250 of window 5, leaving x 250..410 visible.
  partly.withDesktop([](sim::Desktop& d) { d.windows.erase(d.windows.begin() + 1); });  // window 7 goes
  g = group(40);
  // This read only starts the build; its result is not checked.
  childRoles(g);
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  EXPECT_EQ(childRoles(g), std::vector<std::string>{"AXWebArea"});
}

// The scene lists windows front to back: 9 (hidden app 42), 8 (minimized, app 40), 6 (app 41),
// then 5 (app 40). Only window 5's AX window lacks a windowNumber and shares its title.
TEST(SimLazyTrees, HitTestingGoesThroughTheTopmostDrawnWindow) {
  // Window 6 (app 41) lies over window 5 (app 40) on the left half; app 42 is hidden and its
  // window lies in front of both on the right; window 8 of app 40 is minimized and in front too.
  auto& sim = useScene(R"({"apps": [
    {"pid": 40, "name": "Back", "ax": {"children": [
      {"role": "AXWindow", "title": "Back", "children": [
        {"id": "left", "role": "AXButton", "frame": [0, 0, 100, 100]},
        {"id": "right", "role": "AXButton", "frame": [200, 0, 100, 100]}]},
      {"role": "AXWindow", "title": "Small", "windowNumber": 8, "minimized": true, "children": [
        {"role": "AXButton", "title": "Mini", "frame": [250, 50, 40, 40]}]}]}},
    {"pid": 41, "name": "Front", "ax": {"children": [
      {"role": "AXWindow", "windowNumber": 6, "children": [
        {"id": "cover", "role": "AXStaticText", "frame": [0, 0, 150, 300]}]}]}},
    {"pid": 42, "name": "Hidden", "hidden": true, "ax": {"children": [
      {"role": "AXWindow", "windowNumber": 9, "children": [{"role": "AXButton", "frame": [150, 0, 300, 300]}]}]}}],
    "windows": [{"number": 9, "owner": 42, "bounds": [150, 0, 300, 300]},
                {"number": 8, "owner": 40, "bounds": [250, 50, 40, 40]},
                {"number": 6, "owner": 41, "bounds": [0, 0, 150, 300]},
                {"number": 5, "owner": 40, "bounds": [0, 0, 400, 300], "title": "Back"}]})");
  (void)sim;
  // Returns "pid:role" for the element hit, or "none" when the hit test does not succeed.
  auto roleAt = [](const ElementRef& on, float x, float y) -> std::string {
    ElementRef hit;
    if (accessibility().axCopyElementAtPosition(on, x, y, hit) != kAXErrorSuccess) return "none";
    Value role, title;
    accessibility().axCopyAttributeValue(hit, "AXRole", role);
    pid_t pid = 0;
    accessibility().axGetPid(hit, pid);
    return std::to_string(pid) + ":" + (role.asString() ? *role.asString() : "?");
  };
  ElementRef system = accessibility().axCreateSystemWide();
  // (50,50) lies in both window 6 [0..150] and window 5, and window 6 is listed first.
  EXPECT_EQ(roleAt(system, 50, 50), "41:AXStaticText");    // the covering window wins
  // (210,10) lies in window 9, which is skipped, and right of window 6's edge at x 150. It lands
  // on the "right" button at x 200..300.
  EXPECT_EQ(roleAt(system, 210, 10), "40:AXButton");       // past the hidden app, by title
  // (260,60) lies inside window 8's 250..290 by 50..90 box, which is skipped.
  EXPECT_EQ(roleAt(system, 260, 60), "40:AXButton");       // past the minimized window to "right"
  // (350,200) is inside window 5 but outside both buttons' frames.
  EXPECT_EQ(roleAt(system, 350, 200), "40:AXWindow");      // no element there but the window
  // (500,500) is outside every window's bounds.
  EXPECT_EQ(roleAt(system, 500, 500), "none");
  // Asked of one application, its own windows answer even under others.
  EXPECT_EQ(roleAt(accessibility().axCreateApplication(40), 50, 50), "40:AXButton");
}

// Bad scene values make loadScene return false with a path-qualified message. A dump taken before
// the build has started still carries the lazy-tree keys, and one taken after setting the
// attribute drops them.
TEST(SimLazyTrees, ScenesRefuseBadKeysAndDumpsKeepAnUnstartedBuild) {
  std::string error;
  sim::Desktop d;
  EXPECT_FALSE(sim::loadScene(lazyApp(R"("lazyTree": "later")"), 0, d, error));
  EXPECT_EQ(error, "apps[0].lazyTree: expected \"attribute\" or \"touch\"");
  EXPECT_FALSE(sim::loadScene(lazyApp(R"("webContentAfterMs": -1)"), 0, d, error));
  EXPECT_EQ(error, "apps[0].webContentAfterMs: expected milliseconds of 0 or more");

  auto& sim = useScene(lazyApp(R"("lazyTree": "attribute", "lazyTreeAfterMs": 5, "webContentAfterMs": 7)"));
  // Dumps the desktop while withDesktop holds it and copies apps[0] into doc's allocator. A
  // missing key reads as "" or -1, and -1 cannot be mistaken for an accepted delay, since negative
  // values are refused.
  auto appEntry = [&sim] {
    rapidjson::Document doc(rapidjson::kObjectType);
    rapidjson::Value scene;
    sim.withDesktop([&](sim::Desktop& desktop) { sim::sceneToJson(desktop, 0, scene, doc.GetAllocator()); });
    rapidjson::Value app(scene["apps"][0], doc.GetAllocator());
    return std::make_tuple(app.HasMember("lazyTree") ? std::string(app["lazyTree"].GetString()) : "",
                           app.HasMember("lazyTreeAfterMs") ? app["lazyTreeAfterMs"].GetDouble() : -1,
                           app.HasMember("webContentAfterMs") ? app["webContentAfterMs"].GetDouble() : -1);
  };
  EXPECT_EQ(appEntry(), std::make_tuple(std::string("attribute"), 5.0, 7.0));
  accessibility().axSetAttributeValue(accessibility().axCreateApplication(30), "AXManualAccessibility",
                                      Value::boolean(true));
  // Once the attribute starts the build, lazyTree and lazyTreeAfterMs leave the dump, but
  // webContentAfterMs stays.
  EXPECT_EQ(appEntry(), std::make_tuple(std::string(""), -1.0, 7.0));
}

}  // namespace
}  // namespace orvel::test
