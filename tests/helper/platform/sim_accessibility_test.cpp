// The simulated accessibility interface answers as the system does.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include "platform/accessibility.h"
#include "platform/sim/control_channel.h"
#include "platform/system_facts.h"
#include "support/sim_fixture.h"

namespace orvel::test {
namespace {

// One app, pid 10, has window "win" numbered 77, which holds a text field. The window gets its
// bounds from window 77's entry in the window server. The field has its own frame, a settable
// AXValue and an AXPress action.
constexpr const char* kEditor = R"({
  "apps": [{"pid": 10, "name": "Editor", "ax": {"children": [
    {"id": "win", "role": "AXWindow", "title": "Doc", "windowNumber": 77, "children": [
      {"id": "field", "role": "AXTextField", "value": "hi", "frame": [10, 20, 100, 30], "settable": ["AXValue"],
       "actions": ["AXPress"]}
    ]}
  ]}}],
  "windows": [{"number": 77, "owner": 10, "bounds": [0, 0, 400, 300]}]
})";

// Reads AXChildren of parent and returns the element at index, which must lie within the children.
// EXPECT_EQ is used because gtest's ASSERT macros need a function that returns void.
ElementRef child(const ElementRef& parent, std::size_t index) {
  Value children;
  EXPECT_EQ(accessibility().axCopyAttributeValue(parent, "AXChildren", children), kAXErrorSuccess);
  return *(*children.asList())[index].asElement();
}

// Two references reached by different paths, the app's first child and its first AXWindows entry,
// must compare equal and hash the same. The field must differ from its window, and the field's
// AXParent must come back equal to the window.
TEST(SimAccessibility, ReferencesToTheSameElementAreEqual) {
  useScene(kEditor);
  ElementRef app = accessibility().axCreateApplication(10);
  ElementRef window = child(app, 0);
  Value windows;
  ASSERT_EQ(accessibility().axCopyAttributeValue(app, "AXWindows", windows), kAXErrorSuccess);
  EXPECT_TRUE(*(*windows.asList())[0].asElement() == window);
  EXPECT_EQ((*windows.asList())[0].asElement()->hash(), window.hash());
  EXPECT_FALSE(child(window, 0) == window);
  Value parent;
  ASSERT_EQ(accessibility().axCopyAttributeValue(child(window, 0), "AXParent", parent), kAXErrorSuccess);
  EXPECT_TRUE(*parent.asElement() == window);
}

// The call succeeds as a whole and fills one slot per name, in the order asked. A name the field
// lacks (AXTitle) puts an error value in its slot instead of failing the call. AXPosition comes
// from the x and y of the frame: (10, 20).
TEST(SimAccessibility, MultipleReadsPutErrorsInTheSlotsOfMissingAttributes) {
  useScene(kEditor);
  ElementRef field = child(child(accessibility().axCreateApplication(10), 0), 0);
  std::vector<Value> values;
  ASSERT_EQ(accessibility().axCopyMultipleAttributeValues(field, {"AXRole", "AXTitle", "AXValue", "AXPosition"}, values),
            kAXErrorSuccess);
  ASSERT_EQ(values.size(), 4u);
  EXPECT_EQ(*values[0].asString(), "AXTextField");
  EXPECT_TRUE(values[1].isError());
  EXPECT_EQ(*values[2].asString(), "hi");
  EXPECT_EQ(*values[3].asPoint(), (Point{10, 20}));
}

// The window element has no frame in the scene: the 400x300 AXSize comes from window 77's bounds
// in the window server, and axGetWindow gives its windowNumber.
TEST(SimAccessibility, WindowFramesAndNumbersComeFromTheWindowServer) {
  useScene(kEditor);
  ElementRef window = child(accessibility().axCreateApplication(10), 0);
  Value size;
  ASSERT_EQ(accessibility().axCopyAttributeValue(window, "AXSize", size), kAXErrorSuccess);
  EXPECT_EQ(*size.asSize(), (Size{400, 300}));
  std::uint32_t number = 0;
  EXPECT_EQ(accessibility().axGetWindow(window, number), kAXErrorSuccess);
  EXPECT_EQ(number, 77u);
}

// Erasing the field's serial from the app's elements while a reference to it is still held makes
// later reads report kAXErrorInvalidUIElement.
TEST(SimAccessibility, ARemovedElementIsInvalid) {
  auto& sim = useScene(kEditor);
  ElementRef field = child(child(accessibility().axCreateApplication(10), 0), 0);
  sim.withDesktop([](sim::Desktop& d) {
    auto& app = *d.app(10);
    auto serial = app.ids["field"];
    app.elements.erase(serial);
  });
  Value role;
  EXPECT_EQ(accessibility().axCopyAttributeValue(field, "AXRole", role), kAXErrorInvalidUIElement);
}

// With answering false the app never replies, so the call must fail with kAXErrorCannotComplete
// once the 0.2 s timeout set on the app element has passed. The 190 ms lower bound leaves 10 ms of
// slack below that.
TEST(SimAccessibility, AnAppThatDoesNotAnswerTimesOutAfterTheMessagingTimeout) {
  auto& sim = useScene(kEditor);
  ElementRef app = accessibility().axCreateApplication(10);
  sim.withDesktop([](sim::Desktop& d) { d.app(10)->answering = false; });
  ASSERT_EQ(accessibility().axSetMessagingTimeout(app, 0.2f), kAXErrorSuccess);
  auto start = std::chrono::steady_clock::now();
  Value title;
  EXPECT_EQ(accessibility().axCopyAttributeValue(app, "AXTitle", title), kAXErrorCannotComplete);
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(190));
  // The system-wide timeout is six seconds: a wait that ignored the element's own timeout ends far
  // above this bound, which still leaves room for a slow sanitizer build.
  EXPECT_LT(waited, std::chrono::seconds(2)) << "the element's own messaging timeout was not used";
}

// With accessibility false in the system facts, calls return kAXErrorAPIDisabled and
// axIsProcessTrusted reports false.
TEST(SimAccessibility, WithoutPermissionEveryCallIsRefused) {
  useScene(R"({"system": {"accessibility": false}, "apps": [{"pid": 10}]})");
  Value role;
  EXPECT_EQ(accessibility().axCopyAttributeValue(accessibility().axCreateApplication(10), "AXRole", role), kAXErrorAPIDisabled);
  EXPECT_FALSE(systemFacts().axIsProcessTrusted());
}

// Only attributes listed under settable can be written. The field's AXValue changes to "bye"; the
// window's AXTitle is not listed and returns kAXErrorAttributeUnsupported.
TEST(SimAccessibility, SettingAValueNeedsItToBeSettable) {
  useScene(kEditor);
  ElementRef window = child(accessibility().axCreateApplication(10), 0);
  ElementRef field = child(window, 0);
  EXPECT_EQ(accessibility().axSetAttributeValue(field, "AXValue", Value::string("bye")), kAXErrorSuccess);
  Value value;
  accessibility().axCopyAttributeValue(field, "AXValue", value);
  EXPECT_EQ(*value.asString(), "bye");
  EXPECT_EQ(accessibility().axSetAttributeValue(window, "AXTitle", Value::string("x")), kAXErrorAttributeUnsupported);
}

// (50, 30) lies inside the field's frame [10, 20, 100, 30], which spans x 10–110 and y 20–50.
// (300, 200) is only inside window 77's 400x300 bounds, so the window answers. (900, 900) hits no
// window, which gives kAXErrorNoValue.
TEST(SimAccessibility, ElementAtAPointIsTheDeepestOneThere) {
  useScene(kEditor);
  ElementRef at;
  ASSERT_EQ(accessibility().axCopyElementAtPosition(accessibility().axCreateSystemWide(), 50, 30, at), kAXErrorSuccess);
  Value role;
  accessibility().axCopyAttributeValue(at, "AXRole", role);
  EXPECT_EQ(*role.asString(), "AXTextField");
  ASSERT_EQ(accessibility().axCopyElementAtPosition(accessibility().axCreateSystemWide(), 300, 200, at), kAXErrorSuccess);
  accessibility().axCopyAttributeValue(at, "AXRole", role);
  EXPECT_EQ(*role.asString(), "AXWindow");
  EXPECT_EQ(accessibility().axCopyElementAtPosition(accessibility().axCreateSystemWide(), 900, 900, at), kAXErrorNoValue);
}

TEST(SimAccessibility, ElementAtAPointIsTheOneDrawnOnTopThere) {
  // Each element's title names it. The label lies inside two groups without frames; the badge
  // reaches out of its panel; "over" is a later sibling lying partly over "under".
  useScene(R"({
    "apps": [{"pid": 10, "name": "Editor", "ax": {"children": [
      {"role": "AXWindow", "title": "window", "windowNumber": 77, "children": [
        {"role": "AXGroup", "title": "outer", "children": [{"role": "AXGroup", "title": "inner", "children": [
          {"role": "AXStaticText", "title": "label", "frame": [10, 10, 100, 20]}]}]},
        {"role": "AXGroup", "title": "panel", "frame": [200, 0, 100, 100], "children": [
          {"role": "AXButton", "title": "badge", "frame": [280, 80, 60, 60]}]},
        {"role": "AXButton", "title": "under", "frame": [0, 200, 100, 50]},
        {"role": "AXButton", "title": "over", "frame": [50, 200, 100, 50]}]}]}}],
    "windows": [{"number": 77, "owner": 10, "bounds": [0, 0, 400, 300]}]
  })");
  struct Case {
    float x, y;
    const char* title;
  };
  // (290, 90) lies in both the panel (x 200–300, y 0–100) and the badge (x 280–340, y 80–140); the
  // child wins. (320, 120) lies only in the badge, so the hit test cannot skip children that fall
  // outside their parent's frame. (75, 225) lies in both under (x 0–100) and over (x 50–150); the
  // later sibling wins.
  const Case cases[] = {
      {20, 15, "label"},    // through groups that have no frame
      {210, 10, "panel"},
      {290, 90, "badge"},   // a child lies over its parent
      {320, 120, "badge"},  // outside its parent's frame, still drawn there
      {75, 225, "over"},    // a later sibling lies over an earlier one
      {25, 225, "under"},
      {390, 290, "window"},  // no element there
  };
  for (const Case& c : cases) {
    // Each point is asked of the system-wide element and of the application element, and both must
    // give the same answer.
    for (const ElementRef& asked : {accessibility().axCreateSystemWide(), accessibility().axCreateApplication(10)}) {
      // The trace names the expected title and which kind of element was asked.
      SCOPED_TRACE(std::string(c.title) + (asked == accessibility().axCreateSystemWide() ? " system-wide" : " app"));
      ElementRef at;
      ASSERT_EQ(accessibility().axCopyElementAtPosition(asked, c.x, c.y, at), kAXErrorSuccess);
      Value title;
      accessibility().axCopyAttributeValue(at, "AXTitle", title);
      ASSERT_TRUE(title.asString());
      EXPECT_EQ(*title.asString(), c.title);
    }
  }
}

TEST(SimAccessibility, ReadingNeverBringsBackAnElementThatIsGone) {
  // The field is taken out of the desktop's table while its window still lists it; every read that
  // walks the tree must skip it rather than make an empty element in its place.
  struct Read {
    const char* name;
    std::function<void()> run;
  };
  // Each read walks the tree by another route (focus, hit test, children, windows, main window)
  // that passes the erased field's serial.
  const Read reads[] = {
      {"focused element", [] { Value v; accessibility().axCopyAttributeValue(accessibility().axCreateApplication(10), "AXFocusedUIElement", v); }},
      {"element at a point", [] { ElementRef at; accessibility().axCopyElementAtPosition(accessibility().axCreateSystemWide(), 50, 30, at); }},
      {"children of the window", [] { Value v; accessibility().axCopyAttributeValue(child(accessibility().axCreateApplication(10), 0), "AXChildren", v); }},
      {"windows", [] { Value v; accessibility().axCopyAttributeValue(accessibility().axCreateApplication(10), "AXWindows", v); }},
      {"main window", [] { Value v; accessibility().axCopyAttributeValue(accessibility().axCreateApplication(10), "AXMainWindow", v); }},
  };
  // A fresh scene for each read, since each one erases the field.
  for (const Read& read : reads) {
    auto& sim = useScene(kEditor);
    // withDesktop hands back what its callback returns, here the erased serial, so the check after
    // the read can look for it.
    std::uint64_t serial = sim.withDesktop([](sim::Desktop& d) {
      auto& app = *d.app(10);
      auto s = app.ids["field"];
      app.elements.erase(s);
      return s;
    });
    read.run();
    EXPECT_FALSE(sim.withDesktop([serial](sim::Desktop& d) { return d.app(10)->elements.count(serial) > 0; }))
        << read.name;
  }
}

TEST(SimAccessibility, TheFocusedElementIsTheFirstMarkedOneInTreeOrder) {
  // Window "A" holds a group with fields "A1" (and "A2" inside a second group); window "B" holds "B1".
  // Each case marks some of them focused; "detach" takes that element out of its parent's children
  // while it stays in the desktop's table, so a walk of the tree no longer meets it.
  struct Case {
    const char* name;
    std::vector<const char*> marked;
    const char* detach;
    const char* expected;  // title of the answer, or null for no value
  };
  // Tree order goes depth-first, parent before children: A, its group, A1, the inner group, A2, B,
  // B1. So A1 beats B1, A2 beats B because all of A's subtree comes first, and a marked window
  // beats its marked descendants.
  const Case cases[] = {
      {"none marked", {}, nullptr, nullptr},
      {"one deep element", {"A2"}, nullptr, "A2"},
      {"earlier and shallower wins", {"B1", "A1"}, nullptr, "A1"},
      {"earlier and deeper wins", {"B", "A2"}, nullptr, "A2"},
      {"a window before its children", {"A2", "A"}, nullptr, "A"},
      {"a marked element out of the tree is skipped", {"A2", "B1"}, "A2", "B1"},
      {"the only marked element out of the tree", {"A1"}, "A1", nullptr},
  };
  for (const Case& c : cases) {
    auto& sim = useScene(R"({
      "apps": [{"pid": 10, "name": "Editor", "ax": {"children": [
        {"id": "A", "role": "AXWindow", "title": "A", "children": [
          {"role": "AXGroup", "children": [
            {"id": "A1", "role": "AXTextField", "title": "A1"},
            {"role": "AXGroup", "children": [{"id": "A2", "role": "AXTextField", "title": "A2"}]}]}]},
        {"id": "B", "role": "AXWindow", "title": "B", "children": [
          {"id": "B1", "role": "AXTextField", "title": "B1"}]}]}}]})");
    // Marking sets AXFocused to true on each named element. Detaching erases the serial only from
    // its parent's children, so the element stays in elements and ids.
    sim.withDesktop([&c](sim::Desktop& d) {
      auto& app = *d.app(10);
      for (const char* id : c.marked) app.elements[app.ids[id]].attrs["AXFocused"] = Value::boolean(true);
      if (c.detach) {
        auto s = app.ids[c.detach];
        auto& siblings = app.elements[app.elements[s].parent].children;
        siblings.erase(std::find(siblings.begin(), siblings.end(), s));
      }
      return 0;
    });
    Value focused;
    AXError error = accessibility().axCopyAttributeValue(accessibility().axCreateApplication(10), "AXFocusedUIElement",
                                                         focused);
    // When no title is expected, the app must report kAXErrorNoValue.
    if (!c.expected) {
      EXPECT_EQ(error, kAXErrorNoValue) << c.name;
      continue;
    }
    ASSERT_EQ(error, kAXErrorSuccess) << c.name;
    Value title;
    accessibility().axCopyAttributeValue(*focused.asElement(), "AXTitle", title);
    ASSERT_TRUE(title.asString()) << c.name;
    EXPECT_EQ(*title.asString(), c.expected) << c.name;
  }
}

TEST(SimAccessibility, ChildrenReadAgainFollowTheTreeAsItChanges) {
  // The desktop hands out the same children list while the children are unchanged: every change
  // to them must still show in the next read.
  auto& sim = useScene(kEditor);
  ElementRef window = child(accessibility().axCreateApplication(10), 0);
  // Reads the window's children afresh on each call and maps each child to its role, or to "?"
  // when it has none.
  auto roles = [&] {
    std::vector<std::string> out;
    Value children;
    EXPECT_EQ(accessibility().axCopyAttributeValue(window, "AXChildren", children), kAXErrorSuccess);
    for (const Value& c : *children.asList()) {
      Value role;
      accessibility().axCopyAttributeValue(*c.asElement(), "AXRole", role);
      out.push_back(role.asString() ? *role.asString() : "?");
    }
    return out;
  };
  using Roles = std::vector<std::string>;
  EXPECT_EQ(roles(), Roles{"AXTextField"});
  // A second read with no change in between must give the same list.
  EXPECT_EQ(roles(), Roles{"AXTextField"});
  // controlCommand sends a JSON command to the simulation and returns its JSON reply; success is
  // exactly {"ok":true}.
  auto run = [&](const char* command) { EXPECT_EQ(sim::controlCommand(sim, command), R"({"ok":true})") << command; };
  // Index 0 inserts the button before the field. The later add has no index and appends, which
  // gives Button then CheckBox.
  run(R"({"cmd": "add-element", "pid": 10, "parent": "win", "index": 0, "element": {"id": "b", "role": "AXButton"}})");
  EXPECT_EQ(roles(), (Roles{"AXButton", "AXTextField"}));
  run(R"({"cmd": "remove-element", "pid": 10, "element": "field"})");
  EXPECT_EQ(roles(), Roles{"AXButton"});
  run(R"({"cmd": "add-element", "pid": 10, "parent": "win", "element": {"id": "c", "role": "AXCheckBox"}})");
  EXPECT_EQ(roles(), (Roles{"AXButton", "AXCheckBox"}));
}

}  // namespace
}  // namespace orvel::test
