// The typing, key and paste steps: which route the input takes in front and in the background,
// what is done around it (the run's field, the user's focus, the user's typing), and what is
// refused before anything is sent.
#include "act/keys_entry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "act/act_fixture.h"
#include "act/targeting.h"
#include "act/typed_wait.h"
#include "input/event_route.h"
#include "input/key_combo.h"
#include "platform/events.h"
#include "platform/sim/control_channel.h"

namespace orvel::test {
namespace {

using sim::PostedEvent;

// On macOS 26, with the window server's background routes: Editor (pid 10) has one window, 501,
// with two native fields (Name takes text through accessibility, Find refuses it), and a web page
// with a field (Query) whose application would not answer a write of its selected text. Its menu
// has Save (cmd+s), Paste (cmd+v) and an item for cmd+ctrl+a, each writing what ran into the
// log. Other (pid 20) is in front with window 601.
constexpr const char* kKeysScene = R"({
  "system": {"os": "26.0"},
  "displays": [{"id": 1, "bounds": [0, 0, 1512, 982], "main": true}],
  "apps": [
    {"pid": 10, "name": "Editor", "bundleId": "com.example.editor", "ax": {"children": [
      {"id": "win", "role": "AXWindow", "title": "Doc", "windowNumber": 501, "actions": ["AXRaise"], "children": [
        {"id": "name", "role": "AXTextField", "title": "Name", "value": "", "frame": [120, 100, 200, 24],
         "settable": ["AXValue", "AXFocused", "AXSelectedText"]},
        {"id": "find", "role": "AXSearchField", "title": "Find", "value": "", "frame": [120, 150, 200, 24],
         "settable": ["AXValue", "AXFocused"], "refused": ["AXSelectedText"]},
        {"id": "page", "role": "AXWebArea", "title": "Page", "url": "https://example.com/",
         "frame": [120, 200, 300, 100], "children": [
          {"id": "query", "role": "AXTextField", "title": "Query", "value": "", "frame": [130, 210, 200, 24],
           "settable": ["AXValue", "AXFocused", "AXSelectedText"], "unanswered": ["AXSelectedText"]}]},
        {"id": "log", "role": "AXStaticText", "title": "Log", "value": ""}]},
      {"id": "bar", "role": "AXMenuBar", "children": [
        {"role": "AXMenuBarItem", "title": "File", "children": [{"role": "AXMenu", "children": [
          {"id": "save", "role": "AXMenuItem", "title": "Save", "enabled": true, "actions": ["AXPress"],
           "attrs": {"AXMenuItemCmdChar": "S", "AXMenuItemCmdModifiers": 0},
           "on": {"press": [{"cmd": "set-attr", "element": "log", "attr": "AXValue", "value": "saved"}]}},
          {"id": "paste", "role": "AXMenuItem", "title": "Paste", "enabled": true, "actions": ["AXPress"],
           "attrs": {"AXMenuItemCmdChar": "V", "AXMenuItemCmdModifiers": 0},
           "on": {"press": [{"cmd": "paste"}]}},
          {"id": "select", "role": "AXMenuItem", "title": "Select", "enabled": true, "actions": ["AXPress"],
           "attrs": {"AXMenuItemCmdChar": "A", "AXMenuItemCmdModifiers": 4},
           "on": {"press": [{"cmd": "set-attr", "element": "log", "attr": "AXValue", "value": "selected"}]}}]}]}]}]}},
    {"pid": 20, "name": "Other", "bundleId": "com.example.other", "active": true, "ax": {"children": [
      {"id": "owin", "role": "AXWindow", "title": "Other", "windowNumber": 601}]}}],
  "windows": [
    {"number": 601, "owner": 20, "bounds": [600, 50, 300, 300], "title": "Other"},
    {"number": 501, "owner": 10, "bounds": [100, 50, 400, 300], "title": "Doc"}]
})";

// The elements of Editor's window, numbered 1 to 5 in the run's snapshot.
const std::vector<std::string> kKeysElements = {"name", "find", "page", "query", "log"};
// These are the 1-based positions in kKeysElements. "name" is first, so 1, "find" is second, so 2,
// and "query" is fourth, so 4. They match the numbers windowSnapshot gives the elements in
// startKeys.
constexpr std::int64_t kName = 1, kFind = 2, kQuery = 4;

// Builds a step for the given kind with a label ("key", "paste" or "type"). A key step gets the
// text as its keys; type and paste steps get it as their text. The target is set only when one is
// passed; otherwise the step keeps whatever stepOf gave it.
Step typing(StepKind kind, const std::string& text, std::optional<StepTarget> target = std::nullopt) {
  Step step = stepOf(kind, kind == StepKind::Key ? "key" : kind == StepKind::Paste ? "paste" : "type");
  (kind == StepKind::Key ? step.keys : step.text) = text;
  if (target) step.target = *target;
  return step;
}

// Keeps only key-down and key-up events, in the order they were posted. Other posted events, such
// as clicks used for focusing, are dropped, so a test can check keys alone.
std::vector<PostedEvent> keyEvents(const std::vector<PostedEvent>& posted) {
  std::vector<PostedEvent> keys;
  for (const auto& p : posted) {
    if (p.event.type == EventType::KeyDown || p.event.type == EventType::KeyUp) keys.push_back(p);
  }
  return keys;
}

// Each test calls startKeys (or start) again for every case, so each case runs against a freshly
// built scene and run context.
class KeysTest : public ActTest {
 protected:
  // Without editorInFront, Other (pid 20) stays active as the scene marks it. Editor is then in
  // the background, and ctx_.app is not set here.
  sim::SimPlatform& startKeys(bool editorInFront) {
    auto& sim = start(kKeysScene);
    ctx_.snap = windowSnapshot(10, "win", kKeysElements);
    if (editorInFront) {
      workspace().activateApplication(10, true);
      ctx_.app = *workspace().runningApplication(10);
    }
    return sim;
  }
  // ASSERT_EQ in a void helper ends only this helper on failure, so the calling test goes on. The
  // failure still marks the test failed, and the offending command line is printed.
  void control(const std::string& line) {
    std::string reply = sim::controlCommand(*sim_, line);
    ASSERT_EQ(reply, R"({"ok":true})") << line;
  }
  // The id is pasted into the JSON unescaped, which works for the plain scene ids used here.
  void focusOn(const std::string& id) { control(R"({"cmd":"focus","pid":10,"element":")" + id + "\"}"); }
  // Reads the simulated element's AXFocused directly, not through the code under test.
  bool focused(const std::string& id) { return axAttribute(element(10, id), "AXFocused").truthy(); }
  // The field took the text: as its value, or (on a desktop that only keeps what was written) as
  // the selected text written into it.
  bool tookText(const std::string& id, const std::string& text) {
    // Either check counts: the whole value equals the text, or the selected text read back equals
    // it.
    return valueOf(10, id) == text || axString(axAttribute(element(10, id), "AXSelectedText")) == text;
  }
  // The user at the keyboard from now on, for a minute, seen apart from the helper's own events.
  void userKeepsTyping() {
    while (clocks().absoluteTime() - lastOwnEvent() < 0.3) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Read only after the loop, so the recorded input time is at least 0.3 s after the helper's
    // last own event.
    double now = clocks().absoluteTime();
    sim_->withDesktop([&](sim::Desktop& d) {
      d.system.lastInputTime = now;
      // Sixty seconds is far longer than any job these tests run (the busy test's job uses 1.6),
      // so the user never pauses within a step.
      d.system.userBusyUntil = now + 60;
      // withDesktop returns the callback's result; this value is ignored.
      return 0;
    });
  }
};

// The accessibility route shows up as Via::Ax with nothing posted at all: no key events and no
// focusing clicks.
TEST_F(KeysTest, TextForANativeFieldInFrontGoesInThroughAccessibility) {
  struct Case {
    const char* name;
    bool targeted;  // the step names the field; else the run's current field takes it
  };
  for (const Case& c : {Case{"the step's element", true}, Case{"the run's current field", false}}) {
    auto& sim = startKeys(true);
    // Only the untargeted case sets the run's field, so the step has a field to fall back on.
    if (!c.targeted) ctx_.typedElement = element(10, "name");
    ErrorValue err;
    ASSERT_TRUE(doKeys(typing(StepKind::Type, "hello", c.targeted ? std::optional(elementTarget(kName)) : std::nullopt),
                       ctx_, err))
        << c.name << ": " << err.code << " " << err.message;
    EXPECT_EQ(ctx_.via, Via::Ax) << c.name;
    EXPECT_TRUE(tookText("name", "hello")) << c.name;
    EXPECT_TRUE(sim.postedEvents().empty()) << c.name;
    // Either way, the run's field ends up as Name, so later steps keep working there.
    EXPECT_EQ(ctx_.typedElement, element(10, "name")) << c.name;
  }
}

TEST_F(KeysTest, APointStepAndAWebFieldGetKeyEventsNeverAnAccessibilityInsertion) {
  struct Case {
    const char* name;
    StepTarget target;
    const char* field;
  };
  // The run's current field takes accessibility insertion; a point step must not use it. The web
  // field's application would not answer a write of its selected text, so trying it would fail.
  const Case cases[] = {
      {"a point on the native field", pointTarget(100, 62), "name"},
      {"the field in the web page", elementTarget(kQuery), "query"},
  };
  // Both cases start with Name as the run's field. This shows the point step skips the
  // accessibility route even though that field could take text that way.
  for (const Case& c : cases) {
    auto& sim = startKeys(true);
    ctx_.typedElement = element(10, "name");
    ErrorValue err;
    ASSERT_TRUE(doKeys(typing(StepKind::Type, "hello", c.target), ctx_, err))
        << c.name << ": " << err.code << " " << err.message;
    // Via::App is the route that posts key events to the process rather than writing through
    // accessibility.
    EXPECT_EQ(ctx_.via, Via::App) << c.name;
    EXPECT_EQ(valueOf(10, c.field), "hello") << c.name;
    auto keys = keyEvents(sim.postedEvents());
    ASSERT_FALSE(keys.empty()) << c.name;
    for (const auto& p : keys) {
      EXPECT_EQ(p.pid, 10) << c.name;
      // The keys go to Editor's process, never through the system-wide tap that the real keyboard
      // route uses.
      EXPECT_NE(p.route, PostedEvent::Route::HIDTap) << c.name;
    }
    // The run's field moves to the field that actually took the text. In the point case that is
    // the native field under the point.
    EXPECT_EQ(ctx_.typedElement, element(10, c.field)) << c.name;
  }
}

TEST_F(KeysTest, CommandShortcutsToABackgroundWindowRunTheMenuItemInsteadOfKeys) {
  struct Case {
    const char* name;
    Step step;
    const char* field;  // scene id of the element that shows the effect
    std::string shows;
  };
  const Case cases[] = {
      {"cmd+s", typing(StepKind::Key, "cmd+s"), "log", "saved"},
      {"cmd+S, upper case", typing(StepKind::Key, "cmd+S"), "log", "saved"},
      {"a paste", typing(StepKind::Paste, "pasted"), "name", "pasted"},
  };
  // Editor stays in the background with Name focused inside it, which is where the Paste item puts
  // the pasted text.
  for (const Case& c : cases) {
    auto& sim = startKeys(false);
    focusOn("name");
    ErrorValue err;
    ASSERT_TRUE(doKeys(c.step, ctx_, err)) << c.name << ": " << err.code << " " << err.message;
    EXPECT_EQ(ctx_.via, Via::Ax) << c.name;
    EXPECT_EQ(valueOf(10, c.field), c.shows) << c.name;
    EXPECT_TRUE(keyEvents(sim.postedEvents()).empty()) << c.name;
    // A window server focus record is posted, yet the focused application stays Other (20). The
    // shortcut runs without bringing Editor forward.
    EXPECT_FALSE(sim.postedRecords().empty()) << c.name << ": the window server's focus for the shortcut";
    EXPECT_EQ(focusedAppPid(), 20) << c.name;
  }
}

TEST_F(KeysTest, KeysWithoutCommandGoToABackgroundProcessWithoutTheMenuOrTheWindowServer) {
  auto& sim = startKeys(false);
  focusOn("name");
  ErrorValue err;
  // Without command, the menu item for cmd+ctrl+a is not pressed; the log stays empty, and plain
  // key events go to the process instead.
  ASSERT_TRUE(doKeys(typing(StepKind::Key, "ctrl+a"), ctx_, err)) << err.code << " " << err.message;
  EXPECT_EQ(ctx_.via, Via::App);
  EXPECT_EQ(valueOf(10, "log"), "");
  auto keys = keyEvents(sim.postedEvents());
  // Exactly two events: one key-down and one key-up for the single combo.
  ASSERT_EQ(keys.size(), 2u);
  std::uint16_t keyCode = 0;
  std::uint64_t flags = 0;
  // The expected key code comes from the same parser, so the test does not hard-code a code.
  ASSERT_TRUE(parseKeyCombo("ctrl+a", keyCode, flags));
  for (const auto& p : keys) {
    EXPECT_EQ(p.pid, 10);
    EXPECT_EQ(p.event.keyCode, keyCode);
    // The flags carry control alone, on both the down and the up event.
    EXPECT_EQ(p.event.flags, kFlagControl);
  }
  // Nothing goes through the window server for a key without command.
  EXPECT_TRUE(sim.postedRecords().empty());
}

TEST_F(KeysTest, InputTheAppDidNotConfirmIsNotSentAgain) {
  struct Case {
    const char* name;
    bool inFront;
    Step step;
    std::string code, message;
  };
  // The first case runs in front through accessibility insertion; the second runs in the
  // background through Save's menu press. Each is set to fail in its own way, with its own error
  // code.
  const Case cases[] = {
      {"an insertion without an answer", true, typing(StepKind::Type, "hello", elementTarget(kName)), "timeout",
       "The app didn't confirm the text went in, so it wasn't sent again; look to check"},
      {"a menu press that reported an error", false, typing(StepKind::Key, "cmd+s"), "internal",
       "The app's menu item for cmd+s didn't confirm it ran; it may or may not have happened, so look before "
       "trying again"},
  };
  for (const Case& c : cases) {
    auto& sim = startKeys(c.inFront);
    focusOn("name");
    // Name's application takes a write of its selected text without answering in time; Save's
    // refuses the press (an item may still have run when a press reports an error).
    sim.withDesktop([](sim::Desktop& d) {
      sim::SimApp* app = d.app(10);
      // at() throws if an id is missing, so a renamed scene element fails loudly here rather than
      // changing nothing.
      app->elements.at(app->ids.at("name")).unanswered.insert("AXSelectedText");
      app->elements.at(app->ids.at("save")).refused.insert("AXPress");
      return 0;
    });
    ErrorValue err;
    EXPECT_FALSE(doKeys(c.step, ctx_, err)) << c.name;
    EXPECT_EQ(err.code, c.code) << c.name;
    EXPECT_EQ(err.message, c.message) << c.name;
    // After either failure there is no fallback to key events, which could enter the input a
    // second time.
    EXPECT_TRUE(keyEvents(sim.postedEvents()).empty()) << c.name;
    // The log stays empty: Save's set-attr did not run, because the press was refused.
    EXPECT_EQ(valueOf(10, "log"), "") << c.name;
  }
}

TEST_F(KeysTest, AKeyStepGivesTheRunsFieldTheFocusAgainAndFailsOnceItIsGone) {
  auto& sim = startKeys(true);
  // The run's field is Name while the user's focus is in Find. The key must go to Name and leave
  // Find untouched.
  ctx_.typedElement = element(10, "name");
  focusOn("find");
  ErrorValue err;
  ASSERT_TRUE(doKeys(typing(StepKind::Key, "x"), ctx_, err)) << err.code << " " << err.message;
  EXPECT_EQ(ctx_.via, Via::App);
  EXPECT_EQ(valueOf(10, "name"), "x");
  EXPECT_EQ(valueOf(10, "find"), "");
  // After the key, the run's field is still Name.
  EXPECT_EQ(ctx_.typedElement, element(10, "name"));

  control(R"({"cmd":"remove-element","pid":10,"element":"name"})");
  // Clears the events the first step posted, so the check on the second step sees only its own.
  sim.takePostedEvents();
  EXPECT_FALSE(doKeys(typing(StepKind::Key, "x"), ctx_, err));
  EXPECT_EQ(err.code, "element-stale");
  EXPECT_EQ(err.message, "The field the previous step worked in is gone; look again");
  // On the stale error the run's field is cleared to an empty reference rather than left pointing
  // at the removed element.
  EXPECT_EQ(ctx_.typedElement, ElementRef());
  EXPECT_TRUE(sim.postedEvents().empty());
  // Nothing falls through to Find, the field the user had focused.
  EXPECT_EQ(valueOf(10, "find"), "");
}

TEST_F(KeysTest, TheUsersFocusComesBackWhileTheRunKeepsTheFieldThatTookTheText) {
  startKeys(true);
  focusOn("name");  // the user was in Name
  ErrorValue err;
  // Find takes no text through accessibility: the text is typed after focusing it.
  ASSERT_TRUE(doKeys(typing(StepKind::Type, "hi", elementTarget(kFind)), ctx_, err)) << err.code << " " << err.message;
  EXPECT_EQ(ctx_.via, Via::App);
  EXPECT_EQ(valueOf(10, "find"), "hi");
  // The run's field becomes Find, where the text went, even though the focus was handed back to
  // Name.
  EXPECT_EQ(ctx_.typedElement, element(10, "find"));
  // Name has the focus again, as the user left it, after the step focused Find to type into it.
  EXPECT_TRUE(focused("name"));
  EXPECT_FALSE(focused("find"));
}

TEST_F(KeysTest, RealTypingBringsTheApplicationForwardAndUsesTheKeyboard) {
  auto& sim = startKeys(false);
  Step step = typing(StepKind::Type, "hello", elementTarget(kFind));
  // real asks for the real keyboard. Unlike the background routes, this brings Editor forward:
  // focusedAppPid becomes 10 and realUsed is set.
  step.real = true;
  ErrorValue err;
  ASSERT_TRUE(doKeys(step, ctx_, err)) << err.code << " " << err.message;
  EXPECT_EQ(ctx_.via, Via::Pointer);
  EXPECT_EQ(focusedAppPid(), 10);
  EXPECT_TRUE(ctx_.realUsed);
  EXPECT_EQ(valueOf(10, "find"), "hello");
  auto keys = keyEvents(sim.postedEvents());
  ASSERT_FALSE(keys.empty());
  // Every key event goes through the system-wide tap, the route the keyboard itself uses.
  for (const auto& p : keys) EXPECT_EQ(p.route, PostedEvent::Route::HIDTap);
}

TEST_F(KeysTest, WhileTheUserTypesInTheSameAppNothingIsSent) {
  struct Case {
    const char* name;
    Step step;
    std::string message;
  };
  const Case cases[] = {
      {"text for the field the user types in", typing(StepKind::Type, "hello", elementTarget(kName)),
       "The user is typing in that field; try again when they pause"},
      {"a key for the application", typing(StepKind::Key, "x"),
       "The user is typing in this app; try again when they pause"},
  };
  for (const Case& c : cases) {
    auto& sim = startKeys(true);
    focusOn("name");
    // The fixture's job is replaced by one whose limit is short, so the step's wait for a pause
    // ends within about a second rather than blocking.
    job_.reset();
    job_ = std::make_unique<RunningJob>(2, 1.6);  // the wait ends half a second before the deadline
    // The user stays busy far past the job's limit, so the step waits until its limit and then
    // gives up with user-active.
    userKeepsTyping();
    auto begun = std::chrono::steady_clock::now();
    ErrorValue err;
    EXPECT_FALSE(doKeys(c.step, ctx_, err)) << c.name;
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    EXPECT_EQ(err.code, "user-active") << c.name;
    EXPECT_EQ(err.message, c.message) << c.name;
    // The 0.9 s floor shows the step waited for a pause before refusing, rather than failing at
    // once.
    EXPECT_GE(waited, 0.9) << c.name << ": waited for the user to pause";
    EXPECT_TRUE(sim.postedEvents().empty()) << c.name;
    EXPECT_FALSE(tookText("name", "hello")) << c.name;
  }
}

TEST_F(KeysTest, UnknownKeysFailBeforeAnythingIsFocusedClickedOrSent) {
  // Both the background route and the real keyboard route must reject the combo up front.
  for (bool real : {false, true}) {
    auto& sim = startKeys(false);
    Step step = typing(StepKind::Key, "cmd+bogus", elementTarget(kName));
    step.real = real;
    ErrorValue err;
    EXPECT_FALSE(doKeys(step, ctx_, err)) << real;
    EXPECT_EQ(err.code, "bad-request") << real;
    EXPECT_EQ(err.message, "Unknown keys cmd+bogus") << real;
    EXPECT_TRUE(sim.postedEvents().empty()) << real;
    EXPECT_TRUE(sim.postedRecords().empty()) << real;
    // Name was never focused, Other is still in front, and realUsed is unset, so parsing happened
    // before any focusing, activation or real input.
    EXPECT_FALSE(focused("name")) << real;
    EXPECT_EQ(focusedAppPid(), 20) << real;
    EXPECT_FALSE(ctx_.realUsed) << real;
  }
}

TEST_F(KeysTest, ABackgroundWindowThatCannotTakeTypingIsRefused) {
  struct Case {
    const char* name;
    const char* setup;  // control command
    Step step;
    std::string message;  // empty: the step goes through
  };
  // Both refusals carry the code app-hidden, including the one for the minimized window; only the
  // message tells them apart.
  const Case cases[] = {
      {"a minimized window", R"({"cmd":"set-attr","pid":10,"element":"win","attr":"AXMinimized","value":true})",
       typing(StepKind::Type, "hello"),
       "That window is minimized, so it can't take typing; ask the user to restore it, or use activate"},
      {"a hidden app with a shortcut for the window server's focus",
       R"({"cmd":"set-app","pid":10,"set":{"hidden":true}})", typing(StepKind::Key, "cmd+s"),
       "That app is hidden, so it can't take typing; ask the user to show it, or use activate"},
      {"a hidden app, typing without the window server's focus", R"({"cmd":"set-app","pid":10,"set":{"hidden":true}})",
       typing(StepKind::Type, "hello"), ""},
  };
  for (const Case& c : cases) {
    auto& sim = startKeys(false);
    focusOn("name");
    control(c.setup);
    // Reread after the setup command, so ctx_.app shows the app as the command left it, hidden or
    // not.
    ctx_.app = *workspace().runningApplication(10);
    ErrorValue err;
    bool ok = doKeys(c.step, ctx_, err);
    EXPECT_EQ(ok, c.message.empty()) << c.name << ": " << err.code << " " << err.message;
    if (c.message.empty()) {
      EXPECT_EQ(valueOf(10, "name"), "hello") << c.name;
      // The step went through, so the refusal checks below do not apply.
      continue;
    }
    EXPECT_EQ(err.code, "app-hidden") << c.name;
    EXPECT_EQ(err.message, c.message) << c.name;
    EXPECT_TRUE(sim.postedEvents().empty()) << c.name;
    EXPECT_TRUE(sim.postedRecords().empty()) << c.name;
  }
}

TEST_F(KeysTest, SafariInTheBackgroundGetsTheWindowServersFocusOnlyForAFieldInAWebPage) {
  struct Case {
    const char* name;
    const char* bundleId;
    std::int64_t field;
    bool windowServerFocus;
  };
  // Only the two browser bundle ids in the first two cases, together with a field inside the web
  // page, lead to window server focus. The last case keeps the web field but uses Editor's own
  // bundle id.
  const Case cases[] = {
      {"Safari, a field in the page", "com.apple.Safari", kQuery, true},
      {"Safari Technology Preview, a field in the page", "com.apple.SafariTechnologyPreview", kQuery, true},
      {"Safari, a native field", "com.apple.Safari", kName, false},
      {"another browser, a field in the page", "com.example.editor", kQuery, false},
  };
  for (const Case& c : cases) {
    auto& sim = startKeys(false);
    // Only the run's record of the app changes; the scene's app keeps its own id. The choice is
    // therefore made from ctx_.app.
    ctx_.app.bundleIdentifier = c.bundleId;
    ErrorValue err;
    ASSERT_TRUE(doKeys(typing(StepKind::Type, "hello", elementTarget(c.field)), ctx_, err))
        << c.name << ": " << err.code << " " << err.message;
    EXPECT_EQ(ctx_.via, Via::App) << c.name;
    // A posted record is what shows the window server's focus was used.
    EXPECT_EQ(!sim.postedRecords().empty(), c.windowServerFocus) << c.name;
  }
}

// The tail is the last eight UTF-16 units, pulled back to the start of the composed character they
// cut into. For "hello world", 11 units, the last eight are "lo world". In "x" + thumb (2 units) +
// tone (2) + "abcdef" (6), the last eight start at the tone, so the thumb is added. With
// "abcdefg", the cut falls inside the tone's pair.
TEST(TypedTail, IsTheLastEightUnitsWidenedToAWholeComposedCharacter) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> tail;
  };
  const Case cases[] = {
      {"plain ASCII", "hello world", "lo world"},
      {"a short text whole", "hi", "hi"},
      {"a thumb with its skin tone, cut between them", "x\U0001F44D\U0001F3FDabcdef", "\U0001F44D\U0001F3FDabcdef"},
      {"a thumb with its skin tone, cut inside the tone's pair", "x\U0001F44D\U0001F3FDabcdefg",
       "\U0001F44D\U0001F3FDabcdefg"},
      {"a family joined by ZWJ, cut at a joiner", "ab\U0001F468\u200D\U0001F469\u200D\U0001F467cd",
       "\U0001F468\u200D\U0001F469\u200D\U0001F467cd"},
      {"a family joined by ZWJ, cut after a joiner", "ab\U0001F468\u200D\U0001F469\u200D\U0001F467cde",
       "\U0001F468\u200D\U0001F469\u200D\U0001F467cde"},
      {"a flag, cut between its indicators", "a\U0001F1EB\U0001F1F7bcdefg", "\U0001F1EB\U0001F1F7bcdefg"},
      {"the second of two flags, cut between them", "\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EAabcd",
       "\U0001F1E9\U0001F1EAabcd"},
      {"an accent after its letter", "abe\u0301cdefghi", "e\u0301cdefghi"},
      {"a keycap", "ab1\uFE0F\u20E3cdefgh", "1\uFE0F\u20E3cdefgh"},
      {"an empty text", "", std::nullopt},
  };
  for (const Case& c : cases) {
    // Type and paste steps give the same tail for the same text.
    EXPECT_EQ(typedTail(typing(StepKind::Type, c.text)), c.tail) << c.name;
    EXPECT_EQ(typedTail(typing(StepKind::Paste, c.text)), c.tail) << c.name;
  }
  // A key step has no typed text, so it has no tail.
  EXPECT_EQ(typedTail(typing(StepKind::Key, "cmd+a")), std::nullopt);
}

}  // namespace
}  // namespace orvel::test
