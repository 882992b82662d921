// The simulated accessibility interface answers as the system does.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/accessibility.h"
#include "platform/system_facts.h"
#include "support/sim_fixture.h"

namespace orvel::test {
namespace {

constexpr const char* kEditor = R"({
  "apps": [{"pid": 10, "name": "Editor", "ax": {"children": [
    {"id": "win", "role": "AXWindow", "title": "Doc", "windowNumber": 77, "children": [
      {"id": "field", "role": "AXTextField", "value": "hi", "frame": [10, 20, 100, 30], "settable": ["AXValue"],
       "actions": ["AXPress"]}
    ]}
  ]}}],
  "windows": [{"number": 77, "owner": 10, "bounds": [0, 0, 400, 300]}]
})";

ElementRef child(const ElementRef& parent, std::size_t index) {
  Value children;
  EXPECT_EQ(accessibility().axCopyAttributeValue(parent, "AXChildren", children), kAXErrorSuccess);
  return *(*children.asList())[index].asElement();
}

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

TEST(SimAccessibility, AnAppThatDoesNotAnswerTimesOutAfterTheMessagingTimeout) {
  auto& sim = useScene(kEditor);
  ElementRef app = accessibility().axCreateApplication(10);
  sim.withDesktop([](sim::Desktop& d) { d.app(10)->answering = false; });
  ASSERT_EQ(accessibility().axSetMessagingTimeout(app, 0.2f), kAXErrorSuccess);
  auto start = std::chrono::steady_clock::now();
  Value title;
  EXPECT_EQ(accessibility().axCopyAttributeValue(app, "AXTitle", title), kAXErrorCannotComplete);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(190));
}

TEST(SimAccessibility, WithoutPermissionEveryCallIsRefused) {
  useScene(R"({"system": {"accessibility": false}, "apps": [{"pid": 10}]})");
  Value role;
  EXPECT_EQ(accessibility().axCopyAttributeValue(accessibility().axCreateApplication(10), "AXRole", role), kAXErrorAPIDisabled);
  EXPECT_FALSE(systemFacts().axIsProcessTrusted());
}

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

}  // namespace
}  // namespace orvel::test
