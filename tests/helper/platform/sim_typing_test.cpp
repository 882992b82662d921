// What the simulated desktop gives typing: insertion through AXSelectedText (taken by native text
// entries, not by a page's fields), fields that refuse it or answer late, fields that reformat what
// they get, composed characters counted in UTF-16 units, menu items that refuse their press,
// behaviour steps that quote a field and an application that stops answering on its own.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ax/scene_elements.h"
#include "input/key_combo.h"
#include "input/menu_equivalent.h"
#include "input/post_keys.h"
#include "input/running_job.h"
#include "platform/accessibility.h"
#include "platform/run_loop.h"
#include "platform/sim/control_channel.h"
#include "platform/sim/backend.h"
#include "support/sim_fixture.h"

namespace orvel::test {
namespace {

// An editor (pid 10, in front) with native fields of every kind the tests need, a page with two
// fields, and a menu item whose press the application refuses.
constexpr const char* kForm = R"({
  "apps": [
    {"pid": 10, "name": "Editor", "active": true, "ax": {"children": [
      {"role": "AXMenuBar", "children": [{"role": "AXMenuBarItem", "title": "File", "children": [
        {"role": "AXMenu", "children": [
          {"id": "save", "role": "AXMenuItem", "enabled": true, "actions": ["AXPress"], "refused": ["AXPress"],
           "attrs": {"AXMenuItemCmdChar": "S"},
           "on": {"press": [{"cmd": "set-attr", "element": "status", "attr": "AXValue", "value": "saved"}]}}]}]}]},
      {"id": "win", "role": "AXWindow", "title": "Form", "windowNumber": 1, "frame": [0, 0, 600, 400], "children": [
        {"id": "name", "role": "AXTextField", "value": "Hello world", "focused": true, "settable": ["AXFocused"],
         "attrs": {"AXSelectedTextRange": {"range": [6, 5]}},
         "on": {"setValue": [{"cmd": "set-attr", "element": "status", "attr": "AXValue", "value": "edited {{name}}"}]}},
        {"id": "plain", "role": "AXTextField", "value": "ab"},
        {"id": "empty", "role": "AXTextArea"},
        {"id": "emoji", "role": "AXTextField", "value": "a\ud83d\udc4d\ud83c\udffdb",
         "attrs": {"AXSelectedTextRange": {"range": [1, 4]}}},
        {"id": "phone", "role": "AXTextField", "value": "", "format": "phone", "settable": ["AXValue", "AXFocused"]},
        {"id": "shout", "role": "AXTextField", "value": "", "format": "upper", "settable": ["AXFocused"]},
        {"id": "late", "role": "AXTextField", "value": "x", "unanswered": ["AXSelectedText"]},
        {"id": "stubborn", "role": "AXTextField", "value": "x", "refused": ["AXSelectedText"]},
        {"id": "off", "role": "AXTextField", "value": "x", "enabled": false},
        {"id": "label", "role": "AXStaticText", "value": "x"},
        {"id": "status", "role": "AXStaticText", "value": ""},
        {"id": "stop", "role": "AXButton", "actions": ["AXPress"],
         "on": {"press": [{"cmd": "set-app", "set": {"answering": false}, "delayMs": 300}]}},
        {"id": "page", "role": "AXWebArea", "children": [
          {"role": "AXGroup", "children": [
            {"id": "web", "role": "AXTextField", "value": "x", "settable": ["AXValue", "AXFocused"]},
            {"id": "webkit", "role": "AXTextField", "value": "x", "settable": ["AXSelectedText"]}]}]}]}]}}],
  "windows": [{"number": 1, "owner": 10, "bounds": [0, 0, 600, 400]}]
})";

// Every element the tests touch belongs to the editor, pid 10.
ElementRef element(sim::SimPlatform& sim, const std::string& id) { return sceneElement(sim, 10, id); }

// The error code is ignored. When a read fails, the default Value stays, and text and selection
// turn it into their markers.
Value attr(sim::SimPlatform& sim, const std::string& id, const std::string& name) {
  Value out;
  accessibility().axCopyAttributeValue(element(sim, id), name, out);
  return out;
}

// Returns "(none)" when the attribute is missing or not a string, so a missing value is told apart
// from an empty one.
std::string text(sim::SimPlatform& sim, const std::string& id, const std::string& name = "AXValue") {
  Value v = attr(sim, id, name);
  return v.asString() ? *v.asString() : "(none)";
}

// Returns {-1, -1} when there is no range. The "a value written" case expects exactly that.
Range selection(sim::SimPlatform& sim, const std::string& id) {
  Value v = attr(sim, id, "AXSelectedTextRange");
  return v.asRange() ? *v.asRange() : Range{-1, -1};
}

// Writing AXSelectedText is the insertion route: it replaces the selection, or goes in at the
// caret.
AXError insert(sim::SimPlatform& sim, const std::string& id, const std::string& inserted) {
  return accessibility().axSetAttributeValue(element(sim, id), "AXSelectedText", Value::string(inserted));
}

void focus(sim::SimPlatform& sim, const std::string& id) {
  // The ASSERT only leaves this helper, so a caller keeps running after a failed focus; the
  // failure still marks the test.
  ASSERT_EQ(sim::controlCommand(sim, R"({"cmd":"focus","pid":10,"element":")" + id + "\"}"), R"({"ok":true})");
}

// Parses a name such as "cmd+s" or "backspace" into a key code and flags, then posts it to the
// editor. A name that does not parse fails the test.
void keys(const std::string& combo) {
  std::uint16_t code = 0;
  std::uint64_t flags = 0;
  ASSERT_TRUE(parseKeyCombo(combo, code, flags)) << combo;
  postKey({10, false}, code, flags);
}

// The notifications the application sends about the element while `act` runs.
std::vector<std::string> heardDuring(sim::SimPlatform& sim, const std::string& id, const std::function<void()>& act) {
  // Subscribes to both notifications on the element and adds the observer to this thread's loop
  // before act runs. It then pumps in 100 ms slices until a slice handles nothing, so everything
  // sent during act is delivered in order before returning.
  std::vector<std::string> heard;
  AXObserverRef observer;
  EXPECT_EQ(accessibility().axObserverCreate(
                10, [&](const ElementRef&, const std::string& name) { heard.push_back(name); }, observer),
            kAXErrorSuccess);
  for (const char* name : {"AXValueChanged", "AXSelectedTextChanged"}) {
    accessibility().axObserverAddNotification(observer, element(sim, id), name);
  }
  accessibility().axObserverAddToCurrentRunLoop(observer);
  act();
  while (RunLoop::current()->runFor(0.1) == RunLoop::RunResult::HandledSource) {
  }
  // Removed before returning, because the callback captures heard, which ends with this call.
  accessibility().axObserverRemoveFromCurrentRunLoop(observer);
  return heard;
}

TEST(SimTyping, InsertionReplacesTheSelectionOrGoesInAtTheCaretLikeTyping) {
  struct Case {
    const char* what;
    const char* id;
    const char* inserted;
    const char* value;  // afterwards
    Range caret;        // afterwards, in UTF-16 units
  };
  // In "name", the selection [6, 5] ("world") is replaced by "there", leaving the caret at 6 + 5 =
  // 11. In "emoji", the four-unit thumbs-up at [1, 4] is replaced by é (1 unit) and an emoji (2
  // units), giving caret 1 + 3 = 4.
  const Case cases[] = {
      {"the selection is replaced", "name", "there", "Hello there", {11, 0}},
      {"without a selection range it goes in at the end", "plain", "c", "abc", {3, 0}},
      {"a field without a value takes the text as its value", "empty", "new", "new", {3, 0}},
      {"a selection over an emoji with its skin tone, in UTF-16 units", "emoji", "\xC3\xA9\xF0\x9F\x98\x80",
       "a\xC3\xA9\xF0\x9F\x98\x80" "b", {4, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto& sim = useScene(kForm);
    bool settable = false;
    ASSERT_EQ(accessibility().axIsAttributeSettable(element(sim, c.id), "AXSelectedText", settable), kAXErrorSuccess);
    EXPECT_TRUE(settable);
    AXError result = kAXErrorFailure;
    auto heard = heardDuring(sim, c.id, [&] { result = insert(sim, c.id, c.inserted); });
    EXPECT_EQ(result, kAXErrorSuccess);
    EXPECT_EQ(text(sim, c.id), c.value);
    EXPECT_EQ(selection(sim, c.id), c.caret);
    // After an insertion the selection is empty, so the selected text reads as "".
    EXPECT_EQ(text(sim, c.id, "AXSelectedText"), "");
    // The value change is announced first, then the selection change.
    EXPECT_EQ(heard, (std::vector<std::string>{"AXValueChanged", "AXSelectedTextChanged"}));
  }
}

TEST(SimTyping, InsertionRunsTheFieldsSetValueBehaviour) {
  auto& sim = useScene(kForm);
  ASSERT_EQ(insert(sim, "name", "Ada"), kAXErrorSuccess);
  // The selection "world" was replaced, so {{name}} reads "Hello Ada" when the step runs.
  EXPECT_EQ(text(sim, "status"), "edited Hello Ada");  // the step quotes the field as it is then
}

TEST(SimTyping, ReadingSelectedTextGivesTheSelectionInUtf16Units) {
  auto& sim = useScene(kForm);
  // Ranges count UTF-16 units. In "emoji", [1, 4] spans the whole skin-toned thumbs-up and nothing
  // more.
  EXPECT_EQ(text(sim, "name", "AXSelectedText"), "world");
  EXPECT_EQ(text(sim, "emoji", "AXSelectedText"), "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");
  EXPECT_EQ(text(sim, "plain", "AXSelectedText"), "");  // the caret at the end selects nothing
  std::vector<Value> read;
  // Values come back in the order the names were asked.
  ASSERT_EQ(accessibility().axCopyMultipleAttributeValues(element(sim, "name"), {"AXSelectedText", "AXValue"}, read),
            kAXErrorSuccess);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].asString() ? *read[0].asString() : "(none)", "world");
  Value none;
  // A static text does not support AXSelectedText at all, so the read is refused rather than
  // returning an empty string.
  EXPECT_EQ(accessibility().axCopyAttributeValue(element(sim, "label"), "AXSelectedText", none),
            kAXErrorAttributeUnsupported);
}

TEST(SimTyping, WhoTakesAnInsertionAndWhatTheOthersAnswer) {
  struct Case {
    const char* what;
    const char* id;
    bool settable;
    AXError result;
    const char* value;  // afterwards
  };
  // The "late" field does change ("xy") but still reports a timeout. The "stubborn" field reports
  // itself settable yet refuses the write and stays unchanged. "web" has AXValue settable but not
  // AXSelectedText.
  const Case cases[] = {
      {"a page's field takes only events", "web", false, kAXErrorAttributeUnsupported, "x"},
      {"a page's field that lists it in settable takes it", "webkit", true, kAXErrorSuccess, "xy"},
      {"a disabled field", "off", false, kAXErrorAttributeUnsupported, "x"},
      {"a static text", "label", false, kAXErrorAttributeUnsupported, "x"},
      {"a field that refuses it", "stubborn", true, kAXErrorFailure, "x"},
      {"a field that does it without answering in time", "late", true, kAXErrorCannotComplete, "xy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto& sim = useScene(kForm);
    // A 0.2 s timeout on the system-wide element makes the late field's call give up after about
    // 200 ms.
    ASSERT_EQ(accessibility().axSetMessagingTimeout(accessibility().axCreateSystemWide(), 0.2f), kAXErrorSuccess);
    // Starts as the opposite of the expected answer, so a call that wrote nothing cannot pass.
    bool settable = !c.settable;
    ASSERT_EQ(accessibility().axIsAttributeSettable(element(sim, c.id), "AXSelectedText", settable), kAXErrorSuccess);
    EXPECT_EQ(settable, c.settable);
    auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(insert(sim, c.id, "y"), c.result);
    if (c.result == kAXErrorCannotComplete) {
      // 190 rather than 200 ms leaves slack for clock granularity.
      EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(190));  // the timeout
    }
    EXPECT_EQ(text(sim, c.id), c.value);
  }
}

TEST(SimTyping, KeysStillTypeIntoAPagesField) {
  auto& sim = useScene(kForm);
  focus(sim, "web");
  // Key events still reach a page field that refuses insertion: "x" becomes "xyz" with the caret
  // after it at 3.
  postText({10, false}, u"yz");
  EXPECT_EQ(text(sim, "web"), "xyz");
  EXPECT_EQ(selection(sim, "web"), (Range{3, 0}));
}

TEST(SimTyping, AFieldReformatsWhatItGetsByEveryRoute) {
  struct Case {
    const char* what;
    const char* id;
    std::function<void(sim::SimPlatform&)> act;
    const char* value;  // afterwards
    Range caret;
  };
  // Posts each character as its own text event, so the format applies after every one.
  auto typeEach = [](const std::u16string& typed) {
    return [typed](sim::SimPlatform& sim) {
      focus(sim, "phone");
      for (char16_t c : typed) postText({10, false}, std::u16string(1, c));
    };
  };
  // Ten digits become "(555) 123-4567", with the caret at its 14 units. "5551" gives "(555) 1"
  // with caret 7. Non-digits are dropped, so "55x5-1" also gives "(555) 1". Digits beyond ten are
  // dropped. Backspacing "5551" to "555" leaves "(555" with caret 4.
  const Case cases[] = {
      {"digits typed one by one are grouped as they come", "phone", typeEach(u"5551234567"), "(555) 123-4567", {14, 0}},
      {"four digits", "phone", typeEach(u"5551"), "(555) 1", {7, 0}},
      {"what is not a digit is dropped", "phone", typeEach(u"55x5-1"), "(555) 1", {7, 0}},
      {"more than ten digits are dropped", "phone", typeEach(u"555123456789"), "(555) 123-4567", {14, 0}},
      {"backspace takes the last digit and the grouping follows", "phone",
       [typeEach](sim::SimPlatform& sim) {
         typeEach(u"5551")(sim);
         keys("backspace");
       },
       "(555", {4, 0}},
      {"an insertion", "phone", [](sim::SimPlatform& sim) { ASSERT_EQ(insert(sim, "phone", "555 123 4567"), kAXErrorSuccess); },
       "(555) 123-4567", {14, 0}},
      {"a value written", "phone",
       [](sim::SimPlatform& sim) {
         // Writing AXValue reformats too, but leaves the field with no selection range, hence {-1,
         // -1}.
         ASSERT_EQ(accessibility().axSetAttributeValue(element(sim, "phone"), "AXValue", Value::string("555.123")),
                   kAXErrorSuccess);
       },
       "(555) 123", {-1, -1}},
      {"capitals", "shout",
       [](sim::SimPlatform& sim) {
         focus(sim, "shout");
         // Only a–z are raised: é stays as it is, and "ABC Dé" puts the caret at 6 units.
         postText({10, false}, u"abc d\u00e9");
       },
       "ABC D\xC3\xA9", {6, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto& sim = useScene(kForm);
    // Each case starts from a fresh scene, so the phone field is empty again.
    c.act(sim);
    EXPECT_EQ(text(sim, c.id), c.value);
    EXPECT_EQ(selection(sim, c.id), c.caret);
  }
}

TEST(SimTyping, WhatTheFormatDropsChangesNothingAndAnnouncesNothing) {
  auto& sim = useScene(kForm);
  focus(sim, "phone");
  postText({10, false}, u"55");
  // After "55" the field shows "(55". The x is dropped, leaving the value alone and sending no
  // notification.
  auto heard = heardDuring(sim, "phone", [] { postText({10, false}, u"x"); });
  EXPECT_EQ(text(sim, "phone"), "(55");
  EXPECT_TRUE(heard.empty());
  // An insertion of only dropped characters still reports success.
  heard = heardDuring(sim, "phone", [&] { EXPECT_EQ(insert(sim, "phone", "-"), kAXErrorSuccess); });
  EXPECT_TRUE(heard.empty());
}

// Values with composed characters: a thumbs-up with a skin tone (4 units), a family joined by
// zero-width joiners (8 units), an e with a combining acute accent (2 units) and a flag (4 units).
TEST(SimTyping, KeysGoOverWholeComposedCharactersCountedInUtf16Units) {
  const std::string thumbs = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";
  const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
  const std::string accent = "e\xCC\x81";
  const std::string flag = "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7";
  struct Case {
    const char* what;
    std::string value;  // the caret starts at the end
    std::vector<std::string> keys;
    std::string after;
    long caret;
  };
  // Worked units: the flag case has a + 4 + 4 units, so backspace leaves caret 1 + 4 = 5. "home,
  // right" over the thumbs-up lands on 4. Typing z after it puts the caret at 4 + 1 = 5.
  const Case cases[] = {
      {"backspace takes the skin-toned emoji whole", "a" + thumbs, {"backspace"}, "a", 1},
      {"backspace takes the family whole", "a" + family, {"backspace"}, "a", 1},
      {"backspace takes the accented letter whole", "a" + accent, {"backspace"}, "a", 1},
      {"backspace takes the flag whole", "a" + flag + flag, {"backspace"}, "a" + flag, 5},
      {"left goes over the family", "a" + family, {"left"}, "a" + family, 1},
      {"left then typing goes in before the emoji", "a" + thumbs, {"left", "x"}, "ax" + thumbs, 2},
      {"home, right goes over the emoji", thumbs + "b", {"home", "right"}, thumbs + "b", 4},
      {"home, forward delete takes the family whole", family + "b", {"home", "forwarddelete"}, "b", 0},
      {"home, right, forward delete takes the accented letter", "a" + accent + "b", {"home", "right", "forwarddelete"},
       "ab", 1},
      {"typing after an emoji counts it as two units", thumbs, {"z"}, thumbs + "z", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto& sim = useScene(kForm);
    // The value is written straight into the desktop, bypassing accessibility and notifications.
    // "plain" has no selection range, so the caret starts at the end.
    sim.withDesktop([&](sim::Desktop& d) {
      sim::SimApp& app = *d.app(10);
      app.elements.at(app.ids.at("plain")).attrs["AXValue"] = Value::string(c.value);
    });
    focus(sim, "plain");
    for (const auto& k : c.keys) {
      // One-character entries are typed as text; longer ones are key names for keys().
      if (k.size() == 1) {
        postText({10, false}, std::u16string(1, static_cast<char16_t>(k[0])));
      } else {
        keys(k);
      }
    }
    EXPECT_EQ(text(sim, "plain"), c.after);
    EXPECT_EQ(selection(sim, "plain"), (Range{c.caret, 0}));
  }
}

TEST(SimTyping, AMenuItemThatRefusesItsPressThroughAccessibilityStillTakesItsKeys) {
  auto& sim = useScene(kForm);
  RunningJob job;
  // The item is found by its shortcut and pressed through accessibility. The scene refuses
  // AXPress, so the press fails and its behaviour does not run.
  EXPECT_EQ(pressMenuEquivalent(10, "cmd+s"), kMenuPressFailed);
  EXPECT_EQ(text(sim, "status"), "");  // refused: nothing happened
  keys("cmd+s");  // the shortcut as an event is no accessibility request
  EXPECT_EQ(text(sim, "status"), "saved");
}

TEST(SimTyping, AnApplicationCanStopAnsweringInTheMiddleOfAWait) {
  auto& sim = useScene(kForm);
  ASSERT_EQ(accessibility().axSetMessagingTimeout(accessibility().axCreateSystemWide(), 0.2f), kAXErrorSuccess);
  // The press succeeds at once; its step sets the app to stop answering only after a 300 ms delay.
  ASSERT_EQ(accessibility().axPerformAction(element(sim, "stop"), "AXPress"), kAXErrorSuccess);
  Value v;
  EXPECT_EQ(accessibility().axCopyAttributeValue(element(sim, "name"), "AXValue", v), kAXErrorSuccess);  // not yet
  auto stopped = [&] {
    return accessibility().axCopyAttributeValue(element(sim, "name"), "AXValue", v) == kAXErrorCannotComplete;
  };
  bool gone = false;
  // Polls every 50 ms, up to 20 times (about 1 s), until a read times out. gone keeps the last
  // result.
  for (int i = 0; i < 20 && !(gone = stopped()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(gone);
  // The state behind the timeouts is the app's answering flag, which the step cleared.
  EXPECT_FALSE(sim.withDesktop([](sim::Desktop& d) { return d.app(10)->answering; }));
}

TEST(SimTyping, BehaviourStepsQuoteAnElementsValueWhenTheyRun) {
  struct Case {
    const char* value;  // the step's value
    const char* shows;
  };
  // Each {{id}} becomes that element's value when the step runs. Unknown ids and unclosed braces
  // stay as written. A disabled field and a static text are quoted too, each as "x".
  const Case cases[] = {
      {"{{name}} and {{plain}}", "Hello world and ab"},
      {"{{nobody}} {{", "{{nobody}} {{"},  // no such element, no closing braces: as written
      {"{{off}}{{label}}!", "xx!"},
  };
  for (const Case& c : cases) {
    auto& sim = useScene(kForm);
    // The step is built by string concatenation; these case values hold no quotes or backslashes,
    // so they embed as they are.
    std::string step = R"({"cmd":"set-attr","element":"status","attr":"AXValue","value":")" + std::string(c.value) + "\"}";
    // Adds a button "go" under the window whose press runs the step, so the quoting is tested as
    // the step runs.
    ASSERT_EQ(sim::controlCommand(sim, R"({"cmd":"add-element","pid":10,"parent":"win","element":{"id":"go","role":"AXButton","actions":["AXPress"],"on":{"press":[)" +
                                           step + "]}}}"),
              R"({"ok":true})");
    ASSERT_EQ(accessibility().axPerformAction(element(sim, "go"), "AXPress"), kAXErrorSuccess);
    EXPECT_EQ(text(sim, "status"), c.shows) << c.value;
  }
}

TEST(SimTyping, AFieldsFormatIsWrittenBackByADump) {
  auto& sim = useScene(kForm);
  std::string dump = sim::controlCommand(sim, R"({"cmd":"dump"})");
  EXPECT_NE(dump.find(R"("format":"phone")"), std::string::npos);
  EXPECT_NE(dump.find(R"("format":"upper")"), std::string::npos);
}

TEST(SimTyping, TheDemoPageHasAFormThatThanksByName) {
  auto& sim = useScene(sim::kDemoScene);
  // In the demo scene the page's elements belong to pid 520.
  auto safari = [&](const std::string& id) { return sceneElement(sim, 520, id); };
  bool settable = true;
  ASSERT_EQ(accessibility().axIsAttributeSettable(safari("signup-name"), "AXSelectedText", settable), kAXErrorSuccess);
  EXPECT_FALSE(settable);  // a page's field takes only events
  // A page field cannot take an insertion but can be focused, so the text is typed as key events.
  ASSERT_EQ(accessibility().axSetAttributeValue(safari("signup-name"), "AXFocused", Value::boolean(true)), kAXErrorSuccess);
  postText({520, false}, u"Ada");
  ASSERT_EQ(accessibility().axSetAttributeValue(safari("signup-phone"), "AXFocused", Value::boolean(true)), kAXErrorSuccess);
  postText({520, false}, u"5551234567");
  Value phone;
  ASSERT_EQ(accessibility().axCopyAttributeValue(safari("signup-phone"), "AXValue", phone), kAXErrorSuccess);
  // The demo's phone field applies the same grouping as the phone format above.
  EXPECT_EQ(phone.asString() ? *phone.asString() : "", "(555) 123-4567");
  ASSERT_EQ(accessibility().axPerformAction(safari("signup-submit"), "AXPress"), kAXErrorSuccess);
  auto thanks = [&] {
    // Reads the thanks element's value directly from the desktop. It gives "" while the element is
    // absent or its value is not a string.
    return sim.withDesktop([](sim::Desktop& d) -> std::string {
      const sim::SimApp& app = *d.app(520);
      auto id = app.ids.find("signup-thanks");
      if (id == app.ids.end()) return "";
      const sim::SimAttributes& attrs = app.elements.at(id->second).attrs;
      auto value = attrs.find("AXValue");
      return value != attrs.end() && value->second.asString() ? *value->second.asString() : "";
    });
  };
  EXPECT_EQ(thanks(), "");  // the page is still busy
  // Polls every 10 ms, up to 300 times (about 3 s), for the page to answer.
  for (int i = 0; i < 300 && thanks().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(thanks(), "Thanks, Ada");
}

}  // namespace
}  // namespace orvel::test
