// What the simulated desktop does when applications are brought forward, raised, clicked, quit,
// or asked for actions they do not answer in time or refuse; and the control commands that tell
// where the pointer is and toggle a check box.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "ax/scene_elements.h"
#include "input/key_combo.h"
#include "input/post_keys.h"
#include "input/post_mouse.h"
#include "input/running_job.h"
#include "platform/accessibility.h"
#include "platform/sim/backend.h"
#include "platform/sim/control_channel.h"
#include "platform/sim/json_text.h"
#include "platform/sim/scene_loader.h"
#include "platform/sim/sim_render.h"
#include "platform/window_server.h"
#include "platform/workspace.h"
#include "support/json.h"
#include "support/sim_fixture.h"

namespace orvel::test {
namespace {

// The window numbers of the list, front to back.
std::vector<std::uint32_t> windowOrder() {
  // Asks the window server for all windows, front to back; a window without a number shows as 0.
  std::vector<std::uint32_t> order;
  auto windows = windowServer().cgWindowListCopyWindowInfo(kWindowListAll, 0);
  for (const auto& w : windows.value()) order.push_back(w.number.value_or(0));
  return order;
}

// The active application's process id; 0 when none is active.
pid_t frontPid() {
  auto front = workspace().frontmostApplication();
  return front ? front->pid : 0;
}

// The error code is dropped; callers judge the result by the kind of value that comes back.
Value attr(const ElementRef& element, const std::string& name) {
  Value out;
  accessibility().axCopyAttributeValue(element, name, out);
  return out;
}

// "(none)" stands for any value that is not a string, including a missing one.
std::string text(const Value& v) { return v.asString() ? *v.asString() : "(none)"; }

// The scene id of the element an attribute refers to ("" when it refers to none).
std::string refersTo(sim::SimPlatform& sim, const ElementRef& element, const std::string& name) {
  Value v = attr(element, name);
  // sceneIdOf maps the reference back to the element's id in the scene.
  return v.asElement() ? sceneIdOf(sim, *v.asElement()) : "";
}

// An editor (pid 10, hidden, two windows and a field with the focus) behind another app (pid 20,
// in front, with a field of its own), a menu bar above all and a desktop picture below.
std::string twoApps(bool editorComesForward) {
  // Front to back, the window list is menu bar 9 at layer 25, then windows 2, 1, 4 and 3
  // alternating between the apps, then desktop picture 8 at layer -1. "comesForward": false is
  // written only when asked for, so otherwise the key is absent.
  return std::string(R"({"apps": [
    {"pid": 10, "name": "Editor", "hidden": true, )") +
         (editorComesForward ? "" : R"("comesForward": false, )") + R"("ax": {"children": [
      {"id": "doc", "role": "AXWindow", "title": "Doc", "windowNumber": 1, "children": [
        {"id": "mine", "role": "AXTextField", "value": "", "focused": true, "frame": [10, 40, 100, 20]}]},
      {"id": "notes", "role": "AXWindow", "title": "Notes", "windowNumber": 3}]}},
    {"pid": 20, "name": "Other", "active": true, "ax": {"children": [
      {"id": "front", "role": "AXWindow", "title": "Front", "windowNumber": 2, "children": [
        {"id": "theirs", "role": "AXTextField", "value": "", "focused": true, "frame": [410, 40, 100, 20]}]},
      {"id": "back", "role": "AXWindow", "title": "Back", "windowNumber": 4}]}},
    {"pid": 30, "name": "Bar"}],
  "windows": [{"number": 9, "owner": 30, "layer": 25, "bounds": [0, 0, 1000, 20]},
              {"number": 2, "owner": 20, "bounds": [400, 30, 300, 300]},
              {"number": 1, "owner": 10, "bounds": [0, 30, 300, 300]},
              {"number": 4, "owner": 20, "bounds": [400, 400, 300, 300]},
              {"number": 3, "owner": 10, "bounds": [0, 400, 300, 300]},
              {"number": 8, "owner": 30, "layer": -1, "bounds": [0, 0, 1000, 1000]}]})";
}

TEST(SimActing, ActivationBringsTheAppAndItsWindowsForwardUnlessItStaysBehind) {
  struct Case {
    const char* how;
    bool comesForward;
    std::vector<std::uint32_t> order;  // the window list afterwards
    pid_t front;                       // the active app afterwards
  };
  const std::vector<std::uint32_t> before{9, 2, 1, 4, 3, 8};
  // Activating with all windows moves both of the editor's windows (1 and 3) ahead of the other
  // app's, in their own order; the front-window variant moves only window 1. Layers 25 and -1 keep
  // 9 first and 8 last. AXFrontmost acts like the all-windows activation. With comesForward false
  // nothing moves and pid 20 stays active.
  const Case cases[] = {
      {"workspace, all windows", true, {9, 1, 3, 2, 4, 8}, 10},
      {"workspace, front window", true, {9, 1, 2, 4, 3, 8}, 10},
      {"AXFrontmost", true, {9, 1, 3, 2, 4, 8}, 10},
      {"workspace, all windows", false, before, 20},
      {"AXFrontmost", false, before, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.how) + (c.comesForward ? "" : ", stays behind"));
    auto& sim = useScene(twoApps(c.comesForward));
    ElementRef editor = accessibility().axCreateApplication(10);
    std::string how = c.how;
    if (how == "AXFrontmost") {
      EXPECT_EQ(accessibility().axSetAttributeValue(editor, "AXFrontmost", Value::boolean(true)), kAXErrorSuccess);
    } else {
      EXPECT_TRUE(workspace().activateApplication(10, how == "workspace, all windows"));  // a request taken
    }
    // moved says whether the editor ended up in front. Its active, hidden and AXFrontmost states
    // all follow from that, and the other app's active state is the reverse.
    bool moved = c.front == 10;
    EXPECT_EQ(windowOrder(), c.order);
    EXPECT_EQ(frontPid(), c.front);
    ASSERT_TRUE(workspace().runningApplication(10) && workspace().runningApplication(20));
    EXPECT_EQ(workspace().runningApplication(10)->active, moved);
    EXPECT_EQ(workspace().runningApplication(20)->active, !moved);
    EXPECT_EQ(workspace().runningApplication(10)->hidden, !moved);
    EXPECT_EQ(attr(editor, "AXFrontmost").truthy(), moved);
    // The keyboard follows: the system-wide element's focused application, and keys at the device
    // level reach that application's own focused field.
    Value focusedApp = attr(accessibility().axCreateSystemWide(), "AXFocusedApplication");
    ASSERT_TRUE(focusedApp.asElement());
    pid_t focusedPid = 0;
    accessibility().axGetPid(*focusedApp.asElement(), focusedPid);
    EXPECT_EQ(focusedPid, c.front);
    postText({0, true}, u"k");
    EXPECT_EQ(text(attr(sceneElement(sim, 10, "mine"), "AXValue")), moved ? "k" : "");
    EXPECT_EQ(text(attr(sceneElement(sim, 20, "theirs"), "AXValue")), moved ? "" : "k");
  }
}

TEST(SimActing, ARaisedWindowGoesInFrontOfItsAppsFrontWindowOnly) {
  struct Case {
    const char* windows;  // the list, front to back: owner pid per window number 1, 2, ...
    std::uint32_t raised;
    std::vector<std::uint32_t> order;
  };
  // Windows 1, 3 and 4 are the editor's (pid 10), 2 the other app's (pid 20).
  const Case cases[] = {
      {"1 2 3 4", 4, {4, 1, 2, 3}},  // the editor's front window was in front of all: so is the raised one
      {"2 1 3 4", 4, {2, 4, 1, 3}},  // behind the other app's window it stays behind it
      {"2 3 1 4", 3, {2, 3, 1, 4}},  // the editor's front window already
  };
  // The string lists window numbers front to back. Each digit becomes a window, owned by pid 20
  // for '2' and pid 10 otherwise, so only single-digit numbers work.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.windows);
    std::string windows;
    for (const char* n = c.windows; *n; ++n) {
      if (*n == ' ') continue;
      if (!windows.empty()) windows += ",";
      windows += std::string(R"({"number": )") + *n + R"(, "owner": )" + (*n == '2' ? "20" : "10") +
                 R"(, "bounds": [0, 0, 100, 100]})";
    }
    auto& sim = useScene(R"({"apps": [
      {"pid": 10, "name": "Editor", "ax": {"children": [
        {"id": "w1", "role": "AXWindow", "windowNumber": 1, "actions": ["AXRaise"]},
        {"id": "w3", "role": "AXWindow", "windowNumber": 3, "actions": ["AXRaise"]},
        {"id": "w4", "role": "AXWindow", "windowNumber": 4, "actions": ["AXRaise"]}]}},
      {"pid": 20, "name": "Other"}],
      "windows": [)" + windows + "]}");
    std::string raised = "w" + std::to_string(c.raised);
    // In "2 1 3 4" the editor's front window is 1, so raising 4 puts it just before 1, which gives
    // 2 4 1 3. In "1 2 3 4" the same rule puts 4 in front of all.
    ASSERT_EQ(accessibility().axPerformAction(sceneElement(sim, 10, raised), "AXRaise"), kAXErrorSuccess);
    EXPECT_EQ(windowOrder(), c.order);
    // It is the application's main and focused window now, first of its windows.
    ElementRef editor = accessibility().axCreateApplication(10);
    EXPECT_EQ(refersTo(sim, editor, "AXFocusedWindow"), raised);
    EXPECT_EQ(refersTo(sim, editor, "AXMainWindow"), raised);
  }
}

TEST(SimActing, APressAtTheDeviceLevelBringsTheClickedWindowToTheVeryFront) {
  auto& sim = useScene(twoApps(true));
  RunningJob job;
  ElementRef editor = accessibility().axCreateApplication(10);
  workspace().activateApplication(10, true);  // 9 1 3 2 4 8
  ASSERT_EQ(windowOrder(), (std::vector<std::uint32_t>{9, 1, 3, 2, 4, 8}));

  // The editor's back window, in front already where it is clicked, comes in front of its own.
  postClick({10, true}, 3, 0, 1, {150, 500});
  // (150, 500) falls inside window 3's bounds [0, 400, 300, 300]. Window 3 moves ahead of 1 but
  // stays behind menu bar 9.
  EXPECT_EQ(windowOrder(), (std::vector<std::uint32_t>{9, 3, 1, 2, 4, 8}));
  EXPECT_EQ(refersTo(sim, editor, "AXFocusedWindow"), "notes");

  // A window of the other app: that app comes forward with the window, its other window stays.
  postClick({20, true}, 4, 0, 1, {550, 500});
  // (550, 500) lies inside window 4's bounds [400, 400, 300, 300]. Window 4 goes to the front
  // under 9, and window 2 keeps its place.
  EXPECT_EQ(windowOrder(), (std::vector<std::uint32_t>{9, 4, 3, 1, 2, 8}));
  EXPECT_EQ(frontPid(), 20);
  EXPECT_EQ(refersTo(sim, accessibility().axCreateApplication(20), "AXFocusedWindow"), "back");

  // Clicks sent to one process are not the user's: nothing moves.
  postClick({10, false}, 1, 0, 1, {150, 100});
  EXPECT_EQ(windowOrder(), (std::vector<std::uint32_t>{9, 4, 3, 1, 2, 8}));
  EXPECT_EQ(frontPid(), 20);
}

TEST(SimActing, AQuitAppLeavesTheWorkspaceAndItsElementsAreGone) {
  auto& sim = useScene(R"({"apps": [
    {"pid": 10, "name": "Editor", "active": true, "ax": {"children": [
      {"id": "doc", "role": "AXWindow", "windowNumber": 1}]}},
    {"pid": 20, "name": "Hidden", "hidden": true},
    {"pid": 30, "name": "Viewer"}],
  "windows": [{"number": 1, "owner": 10, "bounds": [0, 0, 100, 100]},
              {"number": 2, "owner": 20, "bounds": [0, 0, 100, 100]},
              {"number": 3, "owner": 30, "bounds": [0, 0, 100, 100]}]})");
  ElementRef doc = sceneElement(sim, 10, "doc");
  // Termination takes pid 10 out of the running list, takes its windows out of the window server,
  // and makes references to its elements invalid.
  ASSERT_TRUE(workspace().terminateApplication(10));

  std::vector<pid_t> listed;
  for (const auto& app : workspace().runningApplications()) listed.push_back(app.pid);
  EXPECT_EQ(listed, (std::vector<pid_t>{20, 30}));
  EXPECT_FALSE(workspace().runningApplication(10));
  // The application of the front-most window that can be seen takes over.
  EXPECT_EQ(frontPid(), 30);
  // Window 2 stays listed first, but it belongs to the hidden app 20; app 30 owns window 3 and
  // becomes active.
  EXPECT_EQ(windowOrder(), (std::vector<std::uint32_t>{2, 3}));
  Value v;
  EXPECT_EQ(accessibility().axCopyAttributeValue(doc, "AXRole", v), kAXErrorInvalidUIElement);
  EXPECT_EQ(accessibility().axCopyAttributeValue(accessibility().axCreateApplication(10), "AXRole", v),
            kAXErrorInvalidUIElement);
  EXPECT_FALSE(workspace().terminateApplication(10));  // asked again: recorded, nothing to end

  // A dump has the requests but not the application, and loads back as the same desktop.
  auto scene = [&](sim::SimPlatform& from) {
    return toJson(parseJson(sim::controlCommand(from, R"({"cmd":"dump"})"))["scene"]["apps"]) +
           toJson(parseJson(sim::controlCommand(from, R"({"cmd":"dump"})"))["scene"]["quitRequests"]);
  };
  std::string dumped = scene(sim);
  EXPECT_EQ(dumped.find("Editor"), std::string::npos);
  // quitRequests holds pid 10 twice, once for each terminate call.
  EXPECT_NE(dumped.find("[10,10]"), std::string::npos) << dumped;
  auto full = parseJson(sim::controlCommand(sim, R"({"cmd":"dump"})"));
  std::string error;
  // simPlatformFromScene builds a new platform from the dumped scene text; on failure it gives
  // back nothing and fills error.
  auto reloaded = sim::simPlatformFromScene(sim::jsonText(full["scene"]), error);
  ASSERT_TRUE(reloaded) << error;
  EXPECT_EQ(scene(*reloaded), dumped);

  // Its process id is free for an application that starts later.
  EXPECT_EQ(sim::controlCommand(sim, R"({"cmd":"set-app","pid":10,"set":{"hidden":true}})"),
            R"({"ok":false,"error":"no app with pid 10"})");
  EXPECT_EQ(sim::controlCommand(sim, R"({"cmd":"add-app","app":{"pid":10,"name":"Editor 2"}})"), R"({"ok":true})");
  ASSERT_TRUE(workspace().runningApplication(10));
  EXPECT_EQ(workspace().runningApplication(10)->localizedName, "Editor 2");
}

TEST(SimActing, ActionsAndWritesTheAppDoesNotAnswerInTimeStillHappenAndRefusedOnesNever) {
  // Each element also reads and lists its actions at once: only the named requests are stuck.
  const std::string scene = R"({"apps": [{"pid": 10, "name": "Editor", "ax": {"children": [
    {"id": "label", "role": "AXStaticText", "value": "idle"},
    {"id": "late", "role": "AXButton", "actions": ["AXPress"], "settable": ["AXValue"], "unanswered": ["AXPress", "AXValue"],
     "on": {"press": [{"cmd": "set-attr", "element": "label", "attr": "AXValue", "value": "pressed"}]}},
    {"id": "stubborn", "role": "AXButton", "actions": ["AXPress"], "settable": ["AXValue"], "refused": ["AXPress", "AXValue"],
     "on": {"press": [{"cmd": "set-attr", "element": "label", "attr": "AXValue", "value": "pressed"}]}}]}}]})";
  struct Case {
    const char* element;
    bool write;  // set AXValue, else perform AXPress
    AXError error;
    const char* label;  // the label afterwards
    const char* value;  // the element's value afterwards
  };
  // Unanswered requests still take effect but report kAXErrorCannotComplete after the timeout: the
  // late press runs its on.press handler and sets the label, and the late write stores "new".
  // Refused requests return kAXErrorFailure and change nothing. The buttons start with no value,
  // so "(none)" shows wherever nothing was written.
  const Case cases[] = {
      {"late", false, kAXErrorCannotComplete, "pressed", "(none)"},
      {"late", true, kAXErrorCannotComplete, "idle", "new"},
      {"stubborn", false, kAXErrorFailure, "idle", "(none)"},
      {"stubborn", true, kAXErrorFailure, "idle", "(none)"},
  };
  constexpr float kTimeout = 0.2f;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.element) + (c.write ? " write" : " press"));
    auto& sim = useScene(scene);
    ElementRef element = sceneElement(sim, 10, c.element);
    // The short timeout keeps each stuck call near 0.2 s.
    accessibility().axSetMessagingTimeout(element, kTimeout);
    auto started = std::chrono::steady_clock::now();
    AXError error = c.write ? accessibility().axSetAttributeValue(element, "AXValue", Value::string("new"))
                            : accessibility().axPerformAction(element, "AXPress");
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(error, c.error);
    if (c.error == kAXErrorCannotComplete) {
      // Only stuck calls must wait; a refused call may return at once.
      EXPECT_GE(waited, kTimeout);  // it waited out the timeout
    }
    EXPECT_EQ(text(attr(sceneElement(sim, 10, "label"), "AXValue")), c.label);
    EXPECT_EQ(text(attr(element, "AXValue")), c.value);
    std::vector<std::string> actions;
    EXPECT_EQ(accessibility().axCopyActionNames(element, actions), kAXErrorSuccess);
  }

  // The keys go through a dump unchanged.
  auto& sim = useScene(scene);
  // The dump keeps both lists as they were given; child 1 is "late" and child 2 is "stubborn".
  auto dumped = parseJson(sim::controlCommand(sim, R"({"cmd":"dump"})"));
  const auto& children = dumped["scene"]["apps"][0]["ax"]["children"];
  EXPECT_EQ(toJson(children[1]["unanswered"]), R"(["AXPress","AXValue"])");
  EXPECT_EQ(toJson(children[2]["refused"]), R"(["AXPress","AXValue"])");
}

// comesForward set through the control channel decides activation as the scene key does, and the
// dump reports it.
TEST(SimActing, SetAppDecidesWhetherTheAppComesForward) {
  auto& sim = useScene(twoApps(true));
  EXPECT_EQ(sim::controlCommand(sim, R"({"cmd":"set-app","pid":10,"set":{"comesForward":false}})"), R"({"ok":true})");
  EXPECT_TRUE(workspace().activateApplication(10, true));
  EXPECT_EQ(frontPid(), 20);
  auto dumped = parseJson(sim::controlCommand(sim, R"({"cmd":"dump"})"));
  EXPECT_FALSE(dumped["scene"]["apps"][0]["comesForward"].GetBool());
  EXPECT_EQ(sim::controlCommand(sim, R"({"cmd":"set-app","pid":10,"set":{"comesForward":true}})"), R"({"ok":true})");
  EXPECT_TRUE(workspace().activateApplication(10, true));
  EXPECT_EQ(frontPid(), 10);
}

TEST(SimActing, ThePointerCommandTellsWhereThePointerIs) {
  auto& sim = useScene(twoApps(true));
  RunningJob job;
  // In this scene the pointer starts at (200, 200). The reply writes each coordinate with a
  // decimal point, as in 200.0.
  EXPECT_EQ(sim::controlCommand(sim, R"({"cmd":"pointer"})"), R"({"ok":true,"x":200.0,"y":200.0})");
  // A device-level click moves the pointer to the click's location, including fractions.
  postClick({0, true}, 0, 0, 1, {30.5, 40});
  EXPECT_EQ(sim::controlCommand(sim, R"({"cmd":"pointer"})"), R"({"ok":true,"x":30.5,"y":40.0})");
}

TEST(SimActing, ToggleFlipsACheckBoxAndRefusesWhatIsNoNumber) {
  auto& sim = useScene(R"({"apps": [{"pid": 10, "name": "Editor", "ax": {"children": [
    {"id": "box", "role": "AXCheckBox", "value": 0, "actions": ["AXPress"],
     "on": {"press": [{"cmd": "toggle", "element": "box"}]}},
    {"id": "flag", "role": "AXGroup", "attrs": {"AXExpanded": false}},
    {"id": "name", "role": "AXTextField", "value": "x"}]}}]})");
  ElementRef box = sceneElement(sim, 10, "box");
  std::vector<std::string> values;
  // The box starts at 0, so three presses give 1, 0, 1; std::to_string prints doubles with six
  // decimals.
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(accessibility().axPerformAction(box, "AXPress"), kAXErrorSuccess);
    values.push_back(std::to_string(attr(box, "AXValue").asNumber().value()));
  }
  EXPECT_EQ(values, (std::vector<std::string>{"1.000000", "0.000000", "1.000000"}));
  // With attr, toggle flips that attribute and keeps it a boolean. Without attr it acts on
  // AXValue, and a string value is refused and left as it was.
  EXPECT_EQ(sim::controlCommand(sim, R"({"cmd":"toggle","pid":10,"element":"flag","attr":"AXExpanded"})"),
            R"({"ok":true})");
  EXPECT_EQ(attr(sceneElement(sim, 10, "flag"), "AXExpanded").kind(), Value::Kind::Boolean);
  EXPECT_TRUE(attr(sceneElement(sim, 10, "flag"), "AXExpanded").truthy());
  EXPECT_EQ(sim::controlCommand(sim, R"({"cmd":"toggle","pid":10,"element":"name"})"),
            R"({"ok":false,"error":"only a number, a boolean or no value can be toggled"})");
  EXPECT_EQ(text(attr(sceneElement(sim, 10, "name"), "AXValue")), "x");
}

// Only a change in pixels is checked: rendering window 1 at 200x120 before and after each change
// must not give the same RGBA bytes.
TEST(SimActing, PicturesShowACheckBoxsAndASlidersValue) {
  const std::string scene = R"({"apps": [{"pid": 10, "name": "Editor", "ax": {"children": [
    {"role": "AXWindow", "windowNumber": 1, "children": [
      {"id": "box", "role": "AXCheckBox", "title": "Bold", "value": 0, "frame": [10, 40, 150, 24]},
      {"id": "size", "role": "AXSlider", "value": 20, "frame": [10, 80, 150, 24],
       "attrs": {"AXMinValue": 0, "AXMaxValue": 100}}]}]}}],
    "windows": [{"number": 1, "owner": 10, "bounds": [0, 0, 200, 120]}]})";
  const char* const changes[] = {
      R"({"cmd":"toggle","pid":10,"element":"box"})",
      R"({"cmd":"set-attr","pid":10,"element":"size","attr":"AXValue","value":90})",
  };
  for (const char* change : changes) {
    SCOPED_TRACE(change);
    auto& sim = useScene(scene);
    auto picture = [&] {
      return sim.withDesktop([](sim::Desktop& d) { return sim::renderWindow(d, *d.window(1), 200, 120)->rgba; });
    };
    auto before = picture();
    ASSERT_EQ(sim::controlCommand(sim, change), R"({"ok":true})");
    EXPECT_NE(picture(), before);
  }
}

// What an attribute of a scene element shows, for comparing: a text, a whole number, a point as
// "x,y", "gone" for an element that no longer exists, "-" for no value.
std::string shown(sim::SimPlatform& sim, pid_t pid, const std::string& id, const std::string& name) {
  // 0 marks an id that the app's ids no longer holds, and shown then reports "gone". The app with
  // that pid must exist.
  std::uint64_t serial = sim.withDesktop([&](sim::Desktop& d) -> std::uint64_t {
    auto it = d.app(pid)->ids.find(id);
    return it == d.app(pid)->ids.end() ? 0 : it->second;
  });
  if (!serial) return "gone";
  Value v;
  if (accessibility().axCopyAttributeValue(sim::simElement(pid, serial), name, v) != kAXErrorSuccess) return "-";
  if (v.asString()) return *v.asString();
  if (v.asUrl()) return *v.asUrl();
  if (v.kind() == Value::Kind::Boolean) return v.truthy() ? "true" : "false";
  // Numbers are cut to whole values by a cast to long, so 75.0 shows as "75".
  if (v.isNumber()) return std::to_string(static_cast<long>(v.asNumber().value()));
  if (v.asPoint()) return std::to_string(static_cast<long>(v.asPoint()->x)) + "," + std::to_string(static_cast<long>(v.asPoint()->y));
  return "?";
}

// Gives the window server's name for the window with that number, or "" when the window is not
// listed or its name is not a string.
std::string windowName(std::uint32_t number) {
  auto windows = windowServer().cgWindowListCopyWindowInfo(kWindowListAll, 0);
  for (const auto& w : windows.value()) {
    if (w.number == number && w.name.asString()) return *w.name.asString();
  }
  return "";
}

void press(sim::SimPlatform& sim, pid_t pid, const std::string& id) {
  ASSERT_EQ(accessibility().axPerformAction(sceneElement(sim, pid, id), "AXPress"), kAXErrorSuccess) << id;
}

// Parses a combo such as "cmd+s" into a key code and modifier flags, then posts it at the device
// level.
void deviceKeys(const std::string& combo) {
  std::uint16_t code = 0;
  std::uint64_t flags = 0;
  ASSERT_TRUE(parseKeyCombo(combo, code, flags)) << combo;
  postKey({0, true}, code, flags);
}

TEST(SimActing, TheDemoDesktopHasControlsThatDoWhatUsersExpect) {
  struct Expect {
    pid_t pid;
    const char* id;
    const char* attr;
    std::string shows;
  };
  struct Case {
    const char* what;
    std::function<void(sim::SimPlatform&)> act;
    std::vector<Expect> soon;  // holds at once or within a few seconds (delayed behaviours)
  };
  // Each case starts from a fresh demo scene; the pids and ids are those of the demo scene.
  // EXPECTs inside act check states that hold at once, before the delayed ones in soon.
  const Case cases[] = {
      {"Check Now changes the label, then again a moment later",
       [](sim::SimPlatform& sim) {
         press(sim, 640, "check-now");
         EXPECT_EQ(shown(sim, 640, "update-status", "AXValue"), "Checking\u2026");
       },
       {{640, "update-status", "AXValue", "Your Mac is up to date"}}},
      {"the check box toggles",
       [](sim::SimPlatform& sim) {
         press(sim, 640, "auto-update");
         EXPECT_EQ(shown(sim, 640, "auto-update", "AXValue"), "1");
         press(sim, 640, "auto-update");
       },
       {{640, "auto-update", "AXValue", "0"}}},
      {"the slider takes a number",
       [](sim::SimPlatform& sim) {
         EXPECT_EQ(accessibility().axSetAttributeValue(sceneElement(sim, 640, "text-size"), "AXValue", Value::integer(75)),
                   kAXErrorSuccess);
       },
       {{640, "text-size", "AXValue", "75"}, {640, "text-size", "AXMaxValue", "100"}}},
      {"Not Now takes the banner away", [](sim::SimPlatform& sim) { press(sim, 640, "not-now"); },
       {{640, "update-banner", "AXRole", "gone"}, {640, "not-now", "AXRole", "gone"}}},
      {"Show Details shows them and moves down",
       [](sim::SimPlatform& sim) {
         // Before the press, the button sits at 1900,410; afterwards soon expects 1900,460, 50
         // points lower.
         EXPECT_EQ(shown(sim, 640, "show-details", "AXPosition"), "1900,410");
         press(sim, 640, "show-details");
       },
       {{640, "show-details", "AXPosition", "1900,460"}, {640, "details", "AXRole", "AXStaticText"}}},
      {"Back does nothing", [](sim::SimPlatform& sim) { press(sim, 520, "back"); },
       {{520, "page", "AXTitle", "Example Domain"}, {520, "address", "AXValue", "example.com"}}},
      {"the link loads the next page",
       [](sim::SimPlatform& sim) {
         press(sim, 520, "more-info");
         EXPECT_EQ(shown(sim, 520, "page", "AXElementBusy"), "true");
         EXPECT_EQ(shown(sim, 520, "page-heading", "AXTitle"), "Example Domain");  // not yet
       },
       {{520, "page", "AXElementBusy", "false"},
        {520, "page", "AXTitle", "Example Domains"},
        {520, "page", "AXURL", "https://www.iana.org/help/example-domains"},
        {520, "browser", "AXTitle", "Example Domains"},
        {520, "address", "AXValue", "www.iana.org/help/example-domains"},
        {520, "page-heading", "AXRole", "gone"},
        {520, "iana-heading", "AXTitle", "Example Domains"}}},
      {"typing marks the document edited",
       [](sim::SimPlatform&) { postText({0, true}, u"x"); },
       {{410, "notes", "AXTitle", "Shopping list.txt \u2014 Edited"}}},
      {"command-S saves it",
       [](sim::SimPlatform& sim) {
         postText({0, true}, u"x");
         // The window server's name for window 2001 follows the document's edited title, and cmd+s
         // clears the mark at once, not after a delay.
         EXPECT_EQ(windowName(2001), "Shopping list.txt \u2014 Edited");
         deviceKeys("cmd+s");
         EXPECT_EQ(windowName(2001), "Shopping list.txt");
         EXPECT_EQ(shown(sim, 410, "save", "AXMenuItemCmdChar"), "S");
       },
       {{410, "notes", "AXTitle", "Shopping list.txt"}}},
      {"the signature can be dragged once Preview is in front",
       [](sim::SimPlatform&) {
         ASSERT_TRUE(workspace().activateApplication(700, true));
         // The drag moves by (100, 50), and soon expects the signature at 620,610.
         postDrag({610, 590}, {710, 640});
       },
       {{700, "signature", "AXPosition", "620,610"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto& sim = useScene(sim::kDemoScene);
    RunningJob job;
    c.act(sim);
    // True once every expectation of the case matches.
    auto holds = [&] {
      for (const Expect& e : c.soon) {
        if (shown(sim, e.pid, e.id, e.attr) != e.shows) return false;
      }
      return true;
    };
    // Polls every 10 ms for up to 300 rounds, about three seconds, then checks each expectation so
    // that a failure names the id and attribute.
    for (int i = 0; i < 300 && !holds(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (const Expect& e : c.soon) EXPECT_EQ(shown(sim, e.pid, e.id, e.attr), e.shows) << e.id << " " << e.attr;
  }
}

}  // namespace
}  // namespace orvel::test
