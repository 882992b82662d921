// Recognising Orvel's own web site around an element: by the web areas around it, and by what a
// browser window's toolbar shows. (Addresses alone: platform/site_address_test.cpp.)
#include "apps/own_site.h"

#include <gtest/gtest.h>

#include "ax/scene_elements.h"
#include "platform/accessibility.h"
#include "support/sim_fixture.h"

namespace orvel::test {
namespace {

// This must match the pid 30 written into every browser scene below.
constexpr pid_t kBrowser = 30;

// A browser with one window "w" holding the given children.
std::string browserWindow(const std::string& children) {
  // The window's id "w" is what the tests pass to sceneElement.
  return R"({"apps": [{"pid": 30, "name": "Browser", "ax": {"children": [
      {"id": "w", "role": "AXWindow", "children": [)" + children + "]}]}}]}";
}

// axWebURL walks up and returns the address of the nearest web area, so "deep" reports the
// embedded page. onOrvel is set if any web area on the way up is on the site, which is why the
// outer area makes it true. Elements outside every web area get no address, and axInWebArea agrees
// with whether an address was found.
TEST(AxWebURL, TheInnermostWebAreasAddressAndWhetherAnyIsOrvels) {
  auto& sim = useScene(browserWindow(R"(
      {"role": "AXToolbar", "children": [{"id": "back", "role": "AXButton"}]},
      {"id": "outer", "role": "AXWebArea", "url": "https://orvel.ai/app", "children": [
        {"id": "outerButton", "role": "AXButton"},
        {"role": "AXGroup", "children": [
          {"id": "inner", "role": "AXWebArea", "url": "https://example.com/embed", "children": [
            {"role": "AXGroup", "children": [{"id": "deep", "role": "AXButton"}]}]}]}]})"));
  struct Case {
    const char* id;
    std::optional<std::string> url;
    bool onOrvel;
  };
  const Case cases[] = {
      {"deep", "https://example.com/embed", true},
      {"inner", "https://example.com/embed", true},
      {"outerButton", "https://orvel.ai/app", true},
      {"back", std::nullopt, false},
      {"w", std::nullopt, false},
  };
  for (const Case& c : cases) {
    bool onOrvel = false;
    EXPECT_EQ(axWebURL(sceneElement(sim, kBrowser, c.id), &onOrvel), c.url) << c.id;
    EXPECT_EQ(onOrvel, c.onOrvel) << c.id;
    EXPECT_EQ(axInWebArea(sceneElement(sim, kBrowser, c.id)), c.url.has_value()) << c.id;
  }
  // The onOrvel argument may be left out.
  EXPECT_EQ(axWebURL(sceneElement(sim, kBrowser, "deep")), "https://example.com/embed");
}

// An inner web area whose AXURL is empty, a number, null or missing is passed over, and the outer
// area's address is returned instead. A string AXURL works like the scene's url key. No address
// here is on the site, so onOrvel stays false.
TEST(AxWebURL, AWebAreaCountsOnlyWithAReadableAddress) {
  struct Case {
    const char* innerKeys;
    std::optional<std::string> url;
  };
  const Case cases[] = {
      {R"("url": "https://example.com/embed")", "https://example.com/embed"},
      {R"("attrs": {"AXURL": "https://example.com/text"})", "https://example.com/text"},
      {R"("attrs": {"AXURL": ""})", "https://example.org/"},
      {R"("attrs": {"AXURL": 7})", "https://example.org/"},
      {R"("attrs": {"AXURL": null})", "https://example.org/"},
      {R"("title": "no address")", "https://example.org/"},
  };
  for (const Case& c : cases) {
    auto& sim = useScene(browserWindow(std::string(R"(
        {"role": "AXWebArea", "url": "https://example.org/", "children": [
          {"role": "AXWebArea", )") + c.innerKeys + R"(, "children": [{"id": "deep", "role": "AXButton"}]}]})"));
    bool onOrvel = false;
    EXPECT_EQ(axWebURL(sceneElement(sim, kBrowser, "deep"), &onOrvel), c.url) << c.innerKeys;
    EXPECT_FALSE(onOrvel) << c.innerKeys;
  }
}

// The walk stops at a window, so "inWindow" gets no address even though its window sits inside an
// on-site web area. The two groups naming each other as parent must end the walk with nothing, not
// loop.
TEST(AxWebURL, TheWalkStopsAtTheWindowAndEndsOnALoop) {
  auto& sim = useScene(R"({"apps": [{"pid": 31, "name": "Odd", "ax": {"children": [
      {"role": "AXWebArea", "url": "https://orvel.ai", "children": [
        {"role": "AXWindow", "children": [{"id": "inWindow", "role": "AXButton"}]}]},
      {"id": "loopA", "role": "AXGroup", "attrs": {"AXParent": {"ref": "loopB"}}},
      {"id": "loopB", "role": "AXGroup", "attrs": {"AXParent": {"ref": "loopA"}}}]}}]})");
  for (const char* id : {"inWindow", "loopA"}) {
    bool onOrvel = false;
    EXPECT_EQ(axWebURL(sceneElement(sim, 31, id), &onOrvel), std::nullopt) << id;
    EXPECT_FALSE(onOrvel) << id;
    EXPECT_FALSE(axInWebArea(sceneElement(sim, 31, id))) << id;
  }
}

// At 100 nested groups the web area is still reached. At 140 the walk gives up first, and the leaf
// reads as outside any web area with onOrvel false.
TEST(AxWebURL, TheWalkUpIsBounded) {
  auto nested = [](int levels) {
    return browserWindow(R"({"role": "AXWebArea", "url": "https://orvel.ai/", "children": [)" +
                         nestedInGroups(levels, R"({"id": "leaf", "role": "AXButton"})") + "]}");
  };
  auto& near = useScene(nested(100));
  bool onOrvel = false;
  EXPECT_EQ(axWebURL(sceneElement(near, kBrowser, "leaf"), &onOrvel), "https://orvel.ai/");
  EXPECT_TRUE(onOrvel);
  EXPECT_TRUE(axInWebArea(sceneElement(near, kBrowser, "leaf")));

  auto& far = useScene(nested(140));
  onOrvel = false;
  EXPECT_EQ(axWebURL(sceneElement(far, kBrowser, "leaf"), &onOrvel), std::nullopt);
  EXPECT_FALSE(onOrvel);
  EXPECT_FALSE(axInWebArea(sceneElement(far, kBrowser, "leaf")));
}

std::string toolbarWith(const std::string& children) {
  return R"({"role": "AXToolbar", "children": [)" + children + "]}";
}
// This builds one element with a role and a string value, used as a candidate address field.
std::string field(const char* role, const char* value) {
  return std::string(R"({"role": ")") + role + R"(", "value": ")" + value + R"("})";
}

// A window shows the site in either of two ways. A web area reached without entering another web
// area may have an on-site address. Or a text field, combo box or search field inside a toolbar,
// possibly behind groups, may hold an on-site address. "orvel ai pricing" reads as a search and
// "notorvel.ai" as another host. The scan never enters a web area, so anything inside an off-site
// one is missed.
TEST(AxWindowShowsOrvelSite, ReadsWebAreasAndTheToolbarsAddressField) {
  const std::string addressOnSite = field("AXTextField", "orvel.ai/pricing");
  struct Case {
    const char* what;
    std::string children;
    bool shows;
  };
  const Case cases[] = {
      {"toolbar address, page without address",
       toolbarWith(addressOnSite) + R"(, {"role": "AXWebArea", "children": [{"role": "AXButton"}]})", true},
      {"combo box", toolbarWith(field("AXComboBox", "https://app.orvel.ai/x")), true},
      {"search field", toolbarWith(field("AXSearchField", "orvel.ai")), true},
      {"field in a group in the toolbar", toolbarWith(R"({"role": "AXGroup", "children": [)" + addressOnSite + "]}"),
       true},
      {"field outside any toolbar", addressOnSite, false},
      {"field in a group outside any toolbar", R"({"role": "AXGroup", "children": [)" + addressOnSite + "]}", false},
      {"a button is no address field", toolbarWith(field("AXButton", "orvel.ai/pricing")), false},
      {"a search", toolbarWith(field("AXTextField", "orvel ai pricing")), false},
      {"another site", toolbarWith(field("AXTextField", "notorvel.ai")), false},
      {"web area on the site", R"({"role": "AXWebArea", "url": "https://orvel.ai/pricing"})", true},
      {"web area deeper down", R"({"role": "AXGroup", "children": [{"role": "AXWebArea", "url": "https://www.orvel.ai"}]})",
       true},
      {"web area elsewhere", R"({"role": "AXWebArea", "url": "https://example.com"})", false},
      {"a web area is not searched", R"({"role": "AXWebArea", "url": "https://example.com", "children": [
          {"role": "AXWebArea", "url": "https://orvel.ai"}, )" + toolbarWith(addressOnSite) + "]}",
       false},
  };
  for (const Case& c : cases) {
    auto& sim = useScene(browserWindow(c.children));
    EXPECT_EQ(axWindowShowsOrvelSite(sceneElement(sim, kBrowser, "w")), c.shows) << c.what;
  }
}

// Only groups are searched through. Any other listed role hides both a toolbar field and a web
// area placed beneath it.
TEST(AxWindowShowsOrvelSite, DoesNotLookInsideListsTablesTextAndMenus) {
  for (const char* role : {"AXTable", "AXOutline", "AXList", "AXBrowser", "AXTextArea", "AXMenuBar", "AXMenu",
                           "AXStaticText", "AXGroup"}) {
    std::string inside = std::string(R"({"role": ")") + role + R"(", "children": [)";
    auto& inToolbar = useScene(browserWindow(toolbarWith(inside + field("AXTextField", "orvel.ai/pricing") + "]}")));
    bool searched = std::string(role) == "AXGroup";
    EXPECT_EQ(axWindowShowsOrvelSite(sceneElement(inToolbar, kBrowser, "w")), searched) << "toolbar > " << role;
    auto& inWindow = useScene(browserWindow(inside + R"({"role": "AXWebArea", "url": "https://orvel.ai"}]})"));
    EXPECT_EQ(axWindowShowsOrvelSite(sceneElement(inWindow, kBrowser, "w")), searched) << role << " > web area";
  }
}

// A window whose first child is a group of `filler` elements, so that the toolbar's address field
// comes about `filler` elements into the breadth-first scan.
std::string windowWithFiller(int filler, const char* address) {
  std::string fillers;
  // These filler buttons come ahead of the toolbar in the breadth-first order, pushing its address
  // field later.
  for (int i = 0; i < filler; ++i) fillers += std::string(i ? "," : "") + R"({"role": "AXButton"})";
  return browserWindow(R"({"role": "AXGroup", "children": [)" + fillers + "]}, " +
                       toolbarWith(R"({"id": "back", "role": "AXButton"}, )" + field("AXTextField", address)));
}

// Trace at 2980 fillers: the scan meets the window, the group, the toolbar, 2980 buttons, then
// "back" and the field. That is about 2985 elements, within 3000. At 3020 fillers the field falls
// past it.
TEST(AxWindowShowsOrvelSite, TheScanStopsAtItsElementBudget) {
  struct Case {
    int filler;
    bool window;   // axWindowShowsOrvelSite: 3000 elements
    bool element;  // axElementOnOrvelSite: 400 elements
  };
  const Case cases[] = {{350, true, true}, {450, true, false}, {2980, true, false}, {3020, false, false}};
  for (const Case& c : cases) {
    auto& sim = useScene(windowWithFiller(c.filler, "orvel.ai/pricing"));
    EXPECT_EQ(axWindowShowsOrvelSite(sceneElement(sim, kBrowser, "w")), c.window) << c.filler;
    EXPECT_EQ(axElementOnOrvelSite(sceneElement(sim, kBrowser, "back")), c.element) << c.filler;
    // The answer is the same from "back" and from "w", because an element with no web area is
    // judged by its window's scan.
    EXPECT_EQ(axElementOnOrvelSite(sceneElement(sim, kBrowser, "w")), c.element) << c.filler;
  }
}

TEST(ScanWindow, HandsBackTheToolbarsAddress) {
  auto& sim = useScene(browserWindow(toolbarWith(field("AXTextField", " example.com/a "))));
  std::optional<std::string> address;
  EXPECT_FALSE(scanWindow(sceneElement(sim, kBrowser, "w"), 3000, &address, 1.5));
  EXPECT_EQ(address, "https://example.com/a");
  EXPECT_FALSE(scanWindow(ElementRef(), 3000, &address, 1.5));
}

// An enclosing web area's address is reported whenever one exists. An element without one gets its
// window's toolbar address. link3's own area is off-site, yet the answer is true because window w2
// holds an on-site web area.
TEST(AxElementOnOrvelSite, WebAreaFirstThenTheElementsWindow) {
  auto& sim = useScene(R"({"apps": [{"pid": 30, "name": "Browser", "ax": {"children": [
      {"id": "w1", "role": "AXWindow", "children": [
        {"role": "AXToolbar", "children": [{"id": "back1", "role": "AXButton"},
                                          {"role": "AXTextField", "value": "orvel.ai/pricing"}]},
        {"role": "AXWebArea", "url": "https://example.com/page", "children": [{"id": "link1", "role": "AXLink"}]}]},
      {"id": "w2", "role": "AXWindow", "children": [
        {"role": "AXToolbar", "children": [{"id": "back2", "role": "AXButton"}]},
        {"role": "AXWebArea", "url": "https://orvel.ai/app", "children": [{"id": "link2", "role": "AXLink"}]},
        {"role": "AXWebArea", "url": "https://example.org/", "children": [{"id": "link3", "role": "AXLink"}]}]}]}}]})");
  struct Case {
    const char* id;
    bool onSite;
    std::optional<std::string> address;
  };
  const Case cases[] = {
      {"link1", true, "https://example.com/page"},  // the web address, though the toolbar decided
      {"back1", true, "https://orvel.ai/pricing"},
      {"w1", true, "https://orvel.ai/pricing"},
      {"link2", true, "https://orvel.ai/app"},
      {"back2", true, std::nullopt},                // the window's web area is on the site
      {"link3", true, "https://example.org/"},
  };
  for (const Case& c : cases) {
    std::optional<std::string> address;
    EXPECT_EQ(axElementOnOrvelSite(sceneElement(sim, kBrowser, c.id), &address), c.onSite) << c.id;
    EXPECT_EQ(address, c.address) << c.id;
  }
  // The application element has no enclosing web area or window, so the answer is false.
  EXPECT_FALSE(axElementOnOrvelSite(accessibility().axCreateApplication(kBrowser)));
}

// The app's focused element must lie inside the given window and inside an on-site web area. The
// toolbar address field shows the site but is in no web area, and siteLink is not in w2.
TEST(FocusedOnOrvelSite, TheFocusMustBeInThatWindowAndInAWebAreaOnTheSite) {
  struct Case {
    const char* focused;
    const char* window;
    bool onSite;
  };
  const Case cases[] = {
      {"siteLink", "w1", true}, {"siteLink", "w2", false}, {"address", "w1", false}, {"otherLink", "w1", false},
  };
  for (const Case& c : cases) {
    // The focus is set by reference in the app's attributes, so each case builds its own scene.
    auto& sim = useScene(std::string(R"({"apps": [{"pid": 30, "name": "Browser", "ax": {
        "attrs": {"AXFocusedUIElement": {"ref": ")") + c.focused + R"("}}, "children": [
        {"id": "w1", "role": "AXWindow", "children": [
          {"role": "AXToolbar", "children": [{"id": "address", "role": "AXTextField", "value": "orvel.ai/pricing"}]},
          {"role": "AXWebArea", "url": "https://orvel.ai/app", "children": [{"id": "siteLink", "role": "AXLink"}]},
          {"role": "AXWebArea", "url": "https://example.com", "children": [{"id": "otherLink", "role": "AXLink"}]}]},
        {"id": "w2", "role": "AXWindow", "children": [
          {"role": "AXWebArea", "url": "https://orvel.ai/other", "children": [{"role": "AXButton"}]}]}]}}]})");
    EXPECT_EQ(focusedOnOrvelSite(accessibility().axCreateApplication(kBrowser), sceneElement(sim, kBrowser, c.window)),
              c.onSite)
        << c.focused << " in " << c.window;
  }
}

}  // namespace
}  // namespace orvel::test
