// The application's menus after the window, and the page addresses a walk notices.
#include <gtest/gtest.h>

#include "ax/walk.h"
#include "ax/walk_scene.h"

namespace orvel::test {
namespace {

TEST(WalkMenus, OpenMenusAreWalkedAndClosedOnesReadWithoutTheirItems) {
  // Edit is open through a boolean selected. View's AXSelected is the text "yes", which does not
  // count, and File is not selected. The context menu is a second AXMenu at the application's top
  // level, beside the window and the bar.
  auto& sim = useScene(R"({"apps": [{"pid": 10, "ax": {"children": [
      {"id": "w", "role": "AXWindow", "title": "Doc", "frame": [0, 0, 400, 300]},
      {"role": "AXMenuBar", "children": [
        {"role": "AXMenuBarItem", "title": "File", "children": [{"role": "AXMenu", "children": [
          {"role": "AXMenuItem", "title": "Hidden item"}]}]},
        {"role": "AXMenuBarItem", "title": "Edit", "selected": true, "children": [{"role": "AXMenu", "children": [
          {"role": "AXMenuItem", "title": "Copy"}]}]},
        {"role": "AXMenuBarItem", "title": "View", "attrs": {"AXSelected": "yes"}, "children": [
          {"role": "AXMenuItem", "title": "Not open"}]}]},
      {"role": "AXMenu", "title": "Context", "children": [{"role": "AXMenuItem", "title": "Paste"}]}]}}]})");
  // With menus set, the menu bar and the top-level menu are walked after the window, each starting
  // again at depth 0.
  NodeWalk walk = walkWindow(sim, 10, "w", {.menus = true});
  std::vector<std::string> seen;
  // Each record is shown as its depth and its name, or as its role when it has no name.
  for (const ElementRecord& r : walk.nodes) seen.push_back(std::to_string(r.depth) + " " + r.name.value_or(r.role));
  // File and View are read but not entered, so "Hidden item" and "Not open" are missing. Edit's
  // menu and Copy lie two and three levels below the bar.
  EXPECT_EQ(seen, (std::vector<std::string>{"0 Doc", "0 AXMenuBar", "1 File", "1 Edit", "2 AXMenu", "3 Copy",
                                            "1 View", "0 Context", "1 Paste"}));
  std::vector<std::string> numbered;
  for (const std::string& name : walk.names) numbered.push_back(name);
  // Numbers go to bar items and menu items in walk order. The bar, the AXMenu containers and the
  // window get none.
  EXPECT_EQ(numbered, (std::vector<std::string>{"File", "Edit", "Copy", "View", "Paste"}));
}

TEST(WalkAddresses, TheFirstAddressComesFromAToolbarFieldOrAWebArea) {
  struct Case {
    const char* name;
    const char* children;
    std::optional<std::string> url;
    bool onOwnSite;
    bool sawWebArea;
  };
  const Case cases[] = {
      {"address field in a toolbar", R"({"role": "AXToolbar", "children": [{"role": "AXGroup", "children": [
         {"role": "AXTextField", "value": "example.com/page"}]}]})", "https://example.com/page", false, false},
      {"the same field outside a toolbar", R"({"role": "AXTextField", "value": "example.com/page"})", std::nullopt,
       false, false},
      {"a search typed in the address field", R"({"role": "AXToolbar", "children": [
         {"role": "AXComboBox", "value": "cheap flights"}]})", std::nullopt, false, false},
      {"Orvel's site in the address field", R"({"role": "AXToolbar", "children": [
         {"role": "AXTextField", "value": "https://app.orvel.ai/chat"}]})", "https://app.orvel.ai/chat", true, false},
      {"a web area", R"({"role": "AXWebArea", "url": "https://example.org/a"})", "https://example.org/a", false, true},
      {"a web area on Orvel's site", R"({"role": "AXWebArea", "url": "https://orvel.ai/"})", "https://orvel.ai/", true,
       true},
      {"a web area that is no web page", R"({"role": "AXWebArea", "url": "file:///tmp/a.html"})", std::nullopt, false,
       true},
      {"the first address wins", R"({"role": "AXWebArea", "url": "https://first.example/"},
         {"role": "AXToolbar", "children": [{"role": "AXTextField", "value": "second.example"}]})",
       "https://first.example/", false, true},
      {"a secure field in a toolbar gives no address", R"({"role": "AXToolbar", "children": [
         {"role": "AXSecureTextField", "value": "orvel.ai"}]})", std::nullopt, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& sim = useScene(windowScene(c.children));
    NodeWalk walk = walkWindow(sim, 10, "w");
    EXPECT_EQ(walk.url, c.url);
    EXPECT_EQ(walk.onOwnSite, c.onOwnSite);
    EXPECT_EQ(walk.sawWebArea, c.sawWebArea);
    // After the walk the toolbar depth is back to 0 and no parent role is left over, whichever
    // branch a case went through.
    EXPECT_EQ(walk.toolbarDepth, 0);
    EXPECT_FALSE(walk.parentRole);
  }
}

}  // namespace
}  // namespace orvel::test
