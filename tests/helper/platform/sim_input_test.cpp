// The simulated desktop acts on input the way applications do: typing edits the focused field,
// named keys and shortcuts do their jobs, clicks press and focus, and scene behaviours run.
#include <gtest/gtest.h>

#include <thread>

#include "ax/scene_elements.h"
#include "input/key_combo.h"
#include "input/paste.h"
#include "input/post_keys.h"
#include "input/post_mouse.h"
#include "input/running_job.h"
#include "platform/accessibility.h"
#include "platform/run_loop.h"
#include "platform/sim/control_channel.h"
#include "support/sim_fixture.h"

namespace orvel::test {
namespace {

// An editor (pid 10, in front) with two fields, a button, a menu with a shortcut and a scroll
// area; and another app (pid 20) with a focused field of its own.
constexpr const char* kEditor = R"({
  "apps": [
    {"pid": 10, "name": "Editor", "active": true, "ax": {"children": [
      {"role": "AXMenuBar", "children": [{"role": "AXMenuBarItem", "title": "File", "children": [
        {"role": "AXMenu", "children": [
          {"id": "save", "role": "AXMenuItem", "enabled": true, "attrs": {"AXMenuItemCmdChar": "S"},
           "on": {"press": [{"cmd": "set-attr", "element": "status", "attr": "AXValue", "value": "saved"}]}}]}]}]},
      {"id": "win", "role": "AXWindow", "title": "Doc", "windowNumber": 1, "frame": [0, 0, 600, 400], "children": [
        {"id": "name", "role": "AXTextField", "value": "ab", "focused": true, "frame": [10, 10, 200, 20],
         "attrs": {"AXSelectedTextRange": {"range": [1, 0]}},
         "on": {"submit": [{"cmd": "set-attr", "element": "status", "attr": "AXValue", "value": "submitted"}]}},
        {"id": "city", "role": "AXTextField", "value": "", "frame": [10, 40, 200, 20]},
        {"id": "go", "role": "AXButton", "title": "Go", "frame": [10, 70, 80, 20],
         "on": {"press": [{"cmd": "add-element", "parent": "log", "element": {"role": "AXStaticText"}}],
                "AXShowMenu": [{"cmd": "add-element", "parent": "win", "element": {"id": "menu", "role": "AXMenu"}}]}},
        {"id": "status", "role": "AXStaticText", "value": "", "frame": [10, 100, 200, 20]},
        {"id": "log", "role": "AXGroup", "frame": [300, 10, 200, 100]},
        {"id": "scroll", "role": "AXScrollArea", "frame": [300, 200, 200, 100], "children": [
          {"id": "content", "role": "AXGroup", "frame": [300, 200, 200, 500]}]},
        {"id": "card", "role": "AXGroup", "draggable": true, "frame": [100, 300, 50, 50]}]}]}},
    {"pid": 20, "name": "Other", "ax": {"children": [
      {"role": "AXWindow", "windowNumber": 2, "frame": [700, 0, 300, 300], "children": [
        {"id": "other", "role": "AXTextField", "value": "", "focused": true, "frame": [710, 10, 100, 20]}]}]}}],
  "windows": [{"number": 1, "owner": 10, "bounds": [0, 0, 600, 400]},
              {"number": 2, "owner": 20, "bounds": [700, 0, 300, 300]}]
})";

// Reads one attribute of a scene element found by its scene id. The error code is dropped, so a
// failed read yields the default-constructed Value, which later checks see as null or not a
// string.
Value attr(sim::SimPlatform& sim, pid_t pid, const std::string& id, const std::string& name) {
  Value out;
  accessibility().axCopyAttributeValue(sceneElement(sim, pid, id), name, out);
  return out;
}

// Returns "(none)" when AXValue is not a string, so a missing value stays distinct from an empty
// one such as the label's initial "".
std::string valueOf(sim::SimPlatform& sim, pid_t pid, const std::string& id) {
  Value v = attr(sim, pid, id, "AXValue");
  return v.asString() ? *v.asString() : "(none)";
}

// Reads the model directly under withDesktop and only looks in app 10. The .at calls throw
// std::out_of_range for an unknown scene id. Only direct children are counted.
std::size_t childCount(sim::SimPlatform& sim, const std::string& id) {
  return sim.withDesktop([&](sim::Desktop& d) { return d.app(10)->elements.at(d.app(10)->ids.at(id)).children.size(); });
}

// Turns a combo such as "cmd+shift+s" into a key code and modifier flags. ASSERT_TRUE in a void
// function returns early, so a combo that fails to parse posts nothing and fails the test.
void keys(const InputTarget& target, const std::string& combo) {
  std::uint16_t code = 0;
  std::uint64_t flags = 0;
  ASSERT_TRUE(parseKeyCombo(combo, code, flags)) << combo;
  postKey(target, code, flags);
}

constexpr InputTarget kToEditor{10, false};

// The field starts as "ab" with the caret at 1. "XY" plus the emoji is four UTF-16 units, since
// the emoji is a surrogate pair. So the text goes in between a and b, and the caret ends at 1 + 4
// = 5.
TEST(SimInput, TypingGoesIntoTheFocusedFieldAtItsSelectionAndNotifies) {
  auto& sim = useScene(kEditor);
  std::vector<std::string> heard;
  AXObserverRef observer;
  ASSERT_EQ(accessibility().axObserverCreate(
                10, [&](const ElementRef&, const std::string& name) { heard.push_back(name); }, observer),
            kAXErrorSuccess);
  accessibility().axObserverAddNotification(observer, accessibility().axCreateApplication(10), "AXValueChanged");
  accessibility().axObserverAddToCurrentRunLoop(observer);
  postText(kToEditor, u"XY\U0001F600");
  // Keeps running the loop until a 0.2 s turn handles no source, so queued AXValueChanged
  // callbacks are delivered before heard is checked.
  while (RunLoop::current()->runFor(0.2) == RunLoop::RunResult::HandledSource) {
  }
  // Detaches the observer while heard, which its callback captures by reference, is still alive.
  accessibility().axObserverRemoveFromCurrentRunLoop(observer);
  EXPECT_EQ(valueOf(sim, 10, "name"), "aXY\xF0\x9F\x98\x80" "b");
  EXPECT_EQ(*attr(sim, 10, "name", "AXSelectedTextRange").asRange(), (Range{5, 0}));
  EXPECT_FALSE(heard.empty());
  EXPECT_EQ(valueOf(sim, 20, "other"), "");  // the other app's field heard nothing
}

TEST(SimInput, NamedKeysDoWhatTheyDoInATextField) {
  struct Case {
    std::vector<std::string> keys;
    const char* name;    // the first field's value afterwards
    const char* city;    // the second field's value afterwards
    const char* status;  // the label's value afterwards
  };
  // Every case starts from a fresh scene with "ab" and the caret at 1, between a and b. So
  // backspace removes a, forward delete removes b, and "right" then x appends at 2. Tab moves
  // focus to city, and enter runs name's submit behaviour.
  const Case cases[] = {
      {{"backspace"}, "b", "", ""},
      {{"left", "backspace"}, "ab", "", ""},  // at the start nothing is before the caret
      {{"right", "x"}, "abx", "", ""},
      {{"end", "shift+1"}, "ab!", "", ""},
      {{"forwarddelete"}, "a", "", ""},
      {{"tab", "z"}, "ab", "z", ""},
      {{"enter"}, "ab", "", "submitted"},
      {{"f5", "esc", "ctrl+x", "up", "down"}, "ab", "", ""},  // keys that mean nothing here
      {{"cmd+s"}, "ab", "", "saved"},
      {{"cmd+shift+s", "cmd+q"}, "ab", "", ""},  // shortcuts no menu item carries
  };
  // Reloading the scene per case keeps one case's edits and focus from leaking into the next.
  for (const Case& c : cases) {
    auto& sim = useScene(kEditor);
    std::string shown;
    for (const auto& k : c.keys) {
      keys(kToEditor, k);
      // Collects the sequence only for the failure message.
      shown += k + " ";
    }
    EXPECT_EQ(valueOf(sim, 10, "name"), c.name) << shown;
    EXPECT_EQ(valueOf(sim, 10, "city"), c.city) << shown;
    EXPECT_EQ(valueOf(sim, 10, "status"), c.status) << shown;
  }
}

// Pid 10 is the active app, so device-level text lands at its caret ("a|b" becomes "aqb"). Text
// aimed at pid 20 goes to that app's own focused field.
TEST(SimInput, SystemWideKeysReachTheFrontmostApplication) {
  auto& sim = useScene(kEditor);
  postText({20, true}, u"q");  // the pid plays no part at the device level
  EXPECT_EQ(valueOf(sim, 10, "name"), "aqb");
  EXPECT_EQ(valueOf(sim, 20, "other"), "");
  postText({20, false}, u"w");
  EXPECT_EQ(valueOf(sim, 20, "other"), "w");
}

TEST(SimInput, ClicksPressButtonsOnceAndFocusFields) {
  auto& sim = useScene(kEditor);
  RunningJob job;
  postClick(kToEditor, 1, 0, 1, {20, 75});
  EXPECT_EQ(childCount(sim, "log"), 1u);
  postClick(kToEditor, 1, 0, 2, {20, 75});  // a double click counts as one
  EXPECT_EQ(childCount(sim, "log"), 2u);
  postClick(kToEditor, 1, 0, 1, {500, 380});  // nothing pressable there
  EXPECT_EQ(childCount(sim, "log"), 2u);

  // (20, 45) lies inside city's frame [10, 40, 200, 20]. Clicking a field moves focus there, away
  // from name.
  postClick(kToEditor, 1, 0, 1, {20, 45});
  EXPECT_TRUE(attr(sim, 10, "city", "AXFocused").truthy());
  EXPECT_FALSE(attr(sim, 10, "name", "AXFocused").truthy());

  // The window starts with seven children: name, city, go, status, log, scroll and card. The right
  // click runs go's AXShowMenu behaviour, which adds menu as an eighth, and does not press the
  // button.
  EXPECT_EQ(childCount(sim, "win"), 7u);
  postClick(kToEditor, 1, 1, 1, {20, 75});  // a right click shows the button's menu
  EXPECT_EQ(childCount(sim, "win"), 8u);
  EXPECT_EQ(childCount(sim, "log"), 2u);
}

TEST(SimInput, ScrollsMoveTheContentAndDragsMoveDraggableElements) {
  auto& sim = useScene(kEditor);
  RunningJob job;
  // Three units down inside the scroll area [300, 200, 200, 100] move the content from y 200 to
  // 170, 10 points per unit in this scene.
  postScroll({10, true}, 1, "down", 3, {350, 250});
  EXPECT_EQ(*attr(sim, 10, "content", "AXPosition").asPoint(), (Point{300, 170}));
  // The drag starts inside card [100, 300, 50, 50] and moves by (100, 20), so card goes from (100,
  // 300) to (200, 320).
  postDrag({110, 310}, {210, 330});
  EXPECT_EQ(*attr(sim, 10, "card", "AXPosition").asPoint(), (Point{200, 320}));
  postDrag({400, 50}, {450, 80});  // from a group that does not move
  EXPECT_EQ(*attr(sim, 10, "log", "AXPosition").asPoint(), (Point{300, 10}));
}

TEST(SimInput, BehavioursRunAfterTheirDelay) {
  auto& sim = useScene(R"({"apps": [{"pid": 10, "name": "Editor", "ax": {"children": [
      {"id": "b", "role": "AXButton", "actions": ["AXPress"], "on": {"press": [
        {"cmd": "set-attr", "element": "b", "attr": "AXTitle", "value": "later", "delayMs": 150},
        {"cmd": "set-attr", "element": "b", "attr": "AXDescription", "value": "now"}]}}]}}]})");
  // The undelayed action applies before axPerformAction returns. The one with delayMs 150 leaves
  // AXTitle null until it fires later.
  ASSERT_EQ(accessibility().axPerformAction(sceneElement(sim, 10, "b"), "AXPress"), kAXErrorSuccess);
  EXPECT_EQ(*attr(sim, 10, "b", "AXDescription").asString(), "now");
  EXPECT_TRUE(attr(sim, 10, "b", "AXTitle").isNull());
  // Polls for at most 200 × 10 ms, about 2 s, which leaves plenty of slack over the 150 ms delay.
  for (int i = 0; i < 200 && attr(sim, 10, "b", "AXTitle").isNull(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(*attr(sim, 10, "b", "AXTitle").asString(), "later");
}

TEST(SimInput, BehavioursThatSetOffBehavioursStopAtTheNestingCap) {
  // "loop" presses itself and adds a line to "log" each time: the cycle ends after the cap, whether
  // the helper pressed it or the control channel did. "a" presses "b", which presses "c": a short
  // chain runs to its end.
  auto& sim = useScene(R"({"apps": [{"pid": 10, "name": "Editor", "ax": {"children": [
      {"id": "log", "role": "AXGroup"},
      {"id": "loop", "role": "AXButton", "actions": ["AXPress"], "on": {"press": [
        {"cmd": "add-element", "parent": "log", "element": {"role": "AXStaticText"}},
        {"cmd": "press", "element": "loop"}]}},
      {"id": "a", "role": "AXButton", "actions": ["AXPress"], "on": {"press": [{"cmd": "press", "element": "b"}]}},
      {"id": "b", "role": "AXButton", "on": {"press": [{"cmd": "press", "element": "c"}]}},
      {"id": "c", "role": "AXButton", "on": {"press": [
        {"cmd": "set-attr", "element": "c", "attr": "AXTitle", "value": "reached"}]}}]}}]})");
  // Each press from outside starts its own count. The press through accessibility adds kCap lines,
  // and the press through the control channel adds kCap more, giving 2 × kCap.
  constexpr std::size_t kCap = sim::SimPlatform::kMaxBehaviourNesting;
  ASSERT_EQ(accessibility().axPerformAction(sceneElement(sim, 10, "loop"), "AXPress"), kAXErrorSuccess);
  EXPECT_EQ(childCount(sim, "log"), kCap);
  EXPECT_EQ(sim::controlCommand(sim, R"({"cmd": "press", "pid": 10, "element": "loop"})"), R"({"ok":true})");
  EXPECT_EQ(childCount(sim, "log"), 2 * kCap);
  // The chain a → b → c is three presses deep. The test relies on that staying under the cap, so
  // c's title gets set.
  ASSERT_EQ(accessibility().axPerformAction(sceneElement(sim, 10, "a"), "AXPress"), kAXErrorSuccess);
  EXPECT_EQ(*attr(sim, 10, "c", "AXTitle").asString(), "reached");
}

// Each of the three inputs records two events, hence six. Device-level text reaches pid 10's
// focused field "name".
TEST(SimInput, EveryEventNamesTheApplicationAndElementItReached) {
  auto& sim = useScene(kEditor);
  RunningJob job;
  postText({20, true}, u"q");
  postClick(kToEditor, 1, 0, 1, {20, 75});
  // (690, 390) is past window 1's right edge at 600 and left of window 2 at 700. So both events
  // record pid 0 and an empty element.
  postClick(kToEditor, 1, 0, 1, {690, 390});  // outside every window of the process
  auto posted = sim.postedEvents();
  ASSERT_EQ(posted.size(), 6u);
  const std::pair<pid_t, std::string> reached[] = {{10, "name"}, {10, "name"}, {10, "go"}, {10, "go"}, {0, ""}, {0, ""}};
  for (std::size_t i = 0; i < posted.size(); ++i) {
    EXPECT_EQ(posted[i].reachedPid, reached[i].first) << i;
    EXPECT_EQ(posted[i].reachedElement, reached[i].second) << i;
  }
}

TEST(SimInput, PasteTextPutsTheTextIntoTheFocusedFieldByMenuOrByKeys) {
  const std::string scene = R"({"pasteboard": {"items": [{"public.utf8-plain-text": "mine"}]},
    "apps": [{"pid": 10, "name": "Editor", "ax": {"children": [
      {"role": "AXMenuBar", "children": [{"role": "AXMenuBarItem", "children": [{"role": "AXMenu", "children": [
        {"role": "AXMenuItem", "title": "Paste", "enabled": true, "actions": ["AXPress"],
         "attrs": {"AXMenuItemCmdChar": "V"}, "on": {"press": [{"cmd": "paste"}]}}]}]}]},
      {"role": "AXWindow", "children": [{"id": "field", "role": "AXTextField", "value": "x", "focused": true}]}]}}]})";
  // The loop tries both ways: with the menu first, pasteText reports kMenuPressed; otherwise it
  // pastes by keys. Either way "pasted" follows the field's "x", and the pasteboard still holds
  // only "mine" afterwards.
  for (bool menuFirst : {true, false}) {
    auto& sim = useScene(scene);
    RunningJob job;
    EXPECT_EQ(pasteText({10, false}, "pasted", menuFirst), menuFirst ? kMenuPressed : kMenuNotPressed);
    EXPECT_EQ(valueOf(sim, 10, "field"), "xpasted") << menuFirst;
    auto items = sim.pasteboardItems();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].typedData[0].second, "mine");
  }
}

TEST(SimInput, ControlCommandsForTheUserAndThePasteboard) {
  auto& sim = useScene(R"({"pasteboard": {"items": [{"public.utf8-plain-text": "mine"}], "changeCount": 4}})");
  EXPECT_EQ(sim.pasteboardChangeCount(), 4);
  // A write replaces the items and raises the change count from 4 to 5. The reply echoes the
  // stored items.
  EXPECT_EQ(controlCommand(sim, R"({"cmd":"pasteboard","write":[{"public.html":"<i>x</i>","public.rtf":"x"}]})"),
            R"({"ok":true,"items":[{"public.html":"<i>x</i>","public.rtf":"x"}],"changeCount":5})");
  EXPECT_EQ(controlCommand(sim, R"({"cmd":"pasteboard","write":[1]})"),
            R"({"ok":false,"error":"write[0]: expected an object of type → data"})");

  // "seconds" keeps the simulated user typing, so 50 ms later the idle time still reads under 0.01
  // s.
  EXPECT_EQ(controlCommand(sim, R"({"cmd":"user","input":"keyboard","seconds":30})"), R"({"ok":true})");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_LT(sim.cgSecondsSinceLastInputEvent(), 0.01);
  // A pointer input moves the reported pointer location to the given point.
  EXPECT_EQ(controlCommand(sim, R"({"cmd":"user","input":"pointer","to":[5,6]})"), R"({"ok":true})");
  EXPECT_EQ(sim.cgPointerLocation(), (Point{5, 6}));
  EXPECT_EQ(controlCommand(sim, R"({"cmd":"user","input":"mind"})"),
            R"({"ok":false,"error":"\"input\" must be \"keyboard\" or \"pointer\""})");
}

}  // namespace
}  // namespace orvel::test
