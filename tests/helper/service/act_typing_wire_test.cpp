// Typing, keys and paste steps through the real program: which route each takes, what the fields
// hold afterwards, the focus the user had given back, and the user's own typing respected.
#include <gtest/gtest.h>

#include <string>

#include "service/act_serve.h"

namespace orvel::test {
namespace {

// An editor (pid 30, window 301 at the top-left corner, one point per pixel) with two native
// fields (the user's focus is in the second), a password field, a form in a web page and an Edit
// menu whose Paste has command-V; and a writer (pid 31,
// window 401) in the background with a File menu whose Save has command-S.
std::string typingScene(const std::string& editorKeys = R"(, "active": true)", const std::string& otherKeys = "") {
  // editorKeys and otherKeys are spliced in right after each bundleId. By default the Editor is
  // active. Passing "" for the Editor and the active member for the Writer puts the Writer in
  // front instead. Pressing Save sets the Draft window's title to "Saved" and announces
  // AXTitleChanged, which the tests read to tell that the menu item ran.
  return R"({"displays": [{"id": 1, "bounds": [0, 0, 1512, 982], "pixelWidth": 1512}],
  "system": {"idleSeconds": 30},
  "apps": [{"pid": 30, "name": "Editor", "bundleId": "com.example.Editor")" + editorKeys + R"(, "ax": {"children": [
      {"id": "win", "role": "AXWindow", "title": "Notes", "windowNumber": 301, "children": [
        {"id": "title", "role": "AXTextField", "title": "Title", "value": "", "frame": [20, 60, 300, 24],
         "settable": ["AXValue", "AXFocused", "AXSelectedText"]},
        {"id": "body", "role": "AXTextArea", "title": "Body", "value": "notes", "focused": true,
         "frame": [20, 100, 600, 200], "settable": ["AXValue", "AXFocused", "AXSelectedText"]},
        {"id": "secret", "role": "AXTextField", "subrole": "AXSecureTextField", "title": "Password", "value": "",
         "frame": [340, 60, 200, 24], "settable": ["AXValue", "AXFocused", "AXSelectedText"]},
        {"id": "page", "role": "AXWebArea", "title": "Form", "frame": [0, 340, 800, 300], "children": [
          {"id": "web-name", "role": "AXTextField", "title": "Name", "value": "", "frame": [20, 360, 300, 24],
           "settable": ["AXValue", "AXFocused"]}]}]},
      {"role": "AXMenuBar", "children": [
        {"role": "AXMenuBarItem", "title": "Edit", "actions": ["AXPress"], "children": [
          {"role": "AXMenu", "children": [
            {"role": "AXMenuItem", "title": "Paste", "enabled": true, "actions": ["AXPress"],
             "attrs": {"AXMenuItemCmdChar": "V"},
             "on": {"press": [{"cmd": "paste"}]}}]}]}]}]}},
    {"pid": 31, "name": "Writer", "bundleId": "com.example.Writer")" + otherKeys + R"(, "ax": {"children": [
      {"id": "doc", "role": "AXWindow", "title": "Draft", "windowNumber": 401, "children": [
        {"id": "text", "role": "AXTextArea", "title": "Text", "value": "draft", "focused": true,
         "frame": [920, 100, 360, 200], "settable": ["AXValue", "AXFocused", "AXSelectedText"]}]},
      {"role": "AXMenuBar", "children": [
        {"role": "AXMenuBarItem", "title": "File", "actions": ["AXPress"], "children": [
          {"role": "AXMenu", "children": [
            {"id": "save", "role": "AXMenuItem", "title": "Save", "enabled": true, "actions": ["AXPress"],
             "attrs": {"AXMenuItemCmdChar": "S"},
             "on": {"press": [{"cmd": "set-attr", "element": "doc", "attr": "AXTitle", "value": "Saved",
                               "notify": ["AXTitleChanged"]}]}}]}]}]}]}}],
  "windows": [{"number": 301, "owner": 30, "bounds": [0, 40, 800, 600], "title": "Notes"},
              {"number": 401, "owner": 31, "bounds": [900, 40, 400, 300], "title": "Draft"}]})";
}

// Builds one step object, not an array, so callers wrap it in brackets. The text is inserted
// without JSON escaping, so it must hold no quote or backslash. `more` must begin with a comma:
// typeInto(7, "hi", R"(,"real":true)") gives {"do":"type","element":7,"text":"hi","real":true}.
std::string typeInto(int element, const std::string& text, const std::string& more = "") {
  return R"({"do":"type","element":)" + std::to_string(element) + R"(,"text":")" + text + "\"" + more + "}";
}

// The events the helper posted since the last call that are key presses.
int keyDowns(ActServe& serve, const char* route = nullptr) {
  // sent() asks the desktop to forget what it returns, so each call drains the record. That is why
  // tests call serve.sent() before an act they want to count.
  auto sent = serve.sent();
  int n = 0;
  for (const auto& e : sent["events"].GetArray()) {
    // With no route, every key press counts. Otherwise only those whose route equals it exactly,
    // such as "hid".
    if (e["type"].GetInt() == 10 && (!route || std::string(e["route"].GetString()) == route)) ++n;
  }
  return n;
}

// The Title field is native, has a settable AXValue and belongs to the front application. It must
// be filled by accessibility with no key posted, and the Body field, which held the focus before,
// must hold it again afterwards.
TEST(ActTypingWire, ANativeFieldOfTheFrontApplicationTakesTheTextByAccessibility) {
  ActServe serve(typingScene());
  serve.look("Editor");
  serve.sent();
  ActRun run = serve.act(serve.withSnapshot("[" + typeInto(serve.number("Title"), "hello") + "]"));
  ASSERT_TRUE(run.reply["ok"].GetBool()) << toJson(run.reply);
  EXPECT_EQ(toJson(run.step(0)),
            R"({"n":1,"ok":true,"via":"ax","outcome":"done","evidence":"The field's value now contains the text"})");
  EXPECT_EQ(serve.attribute(30, "title", "AXValue"), R"("hello")");
  EXPECT_EQ(keyDowns(serve), 0) << "no keys were posted";
  // The user was in the body: the focus is theirs again.
  EXPECT_EQ(serve.attribute(30, "body", "AXFocused"), "true");
}

// The Name field lies inside an AXWebArea, so it is filled by posted keys (via "app") rather than
// by setting its value.
TEST(ActTypingWire, AWebPageFieldOrAPointStepTakesTheTextAsEvents) {
  ActServe serve(typingScene());
  serve.look("Editor");
  serve.sent();
  ActRun web = serve.act(serve.withSnapshot("[" + typeInto(serve.number("Name"), "ann") + "]"));
  ASSERT_TRUE(web.reply["ok"].GetBool()) << toJson(web.reply);
  EXPECT_STREQ(web.step(0)["via"].GetString(), "app") << toJson(web.reply);
  EXPECT_EQ(serve.attribute(30, "web-name", "AXValue"), R"("ann")");
  EXPECT_GT(keyDowns(serve), 0);

  // A point on the native title field: never inserted by accessibility.
  ActRun point = serve.act(serve.withSnapshot(R"([{"do":"type","x":100,"y":32,"text":"bob"}])"));
  ASSERT_TRUE(point.reply["ok"].GetBool()) << toJson(point.reply);
  EXPECT_STREQ(point.step(0)["via"].GetString(), "app") << toJson(point.reply);
  EXPECT_EQ(serve.attribute(30, "title", "AXValue"), R"("bob")");
  EXPECT_GT(keyDowns(serve), 0);
}

// The Writer is in the background. "cmd+s" matches Save's AXMenuItemCmdChar "S", so the item is
// pressed by accessibility and no key is posted. The "Saved" title proves the press ran.
TEST(ActTypingWire, CommandSToABackgroundWindowRunsTheMenuItemAndControlANeverDoes) {
  ActServe serve(typingScene());
  serve.look("Writer");
  serve.sent();
  ActRun save = serve.act(serve.withSnapshot(R"([{"do":"key","keys":"cmd+s"}])"));
  ASSERT_TRUE(save.reply["ok"].GetBool()) << toJson(save.reply);
  EXPECT_STREQ(save.step(0)["via"].GetString(), "ax") << toJson(save.reply);
  EXPECT_EQ(serve.attribute(31, "doc", "AXTitle"), R"("Saved")");
  EXPECT_EQ(keyDowns(serve), 0);

  // No menu item carries ctrl+a, so the combination is posted as events. Exactly one key press
  // must go out, and none on the hid route.
  ActRun select = serve.act(serve.withSnapshot(R"([{"do":"key","keys":"ctrl+a"}])"));
  ASSERT_TRUE(select.reply["ok"].GetBool()) << toJson(select.reply);
  EXPECT_STREQ(select.step(0)["via"].GetString(), "app") << toJson(select.reply);
  auto sent = serve.sent();
  int toProcess = 0;
  for (const auto& e : sent["events"].GetArray()) {
    if (e["type"].GetInt() != 10) continue;
    EXPECT_STRNE(e["route"].GetString(), "hid") << "background keys go to the process";
    ++toProcess;
  }
  EXPECT_EQ(toProcess, 1) << toJson(sent);
}

// The backspace step names no element. It must act on the field the previous step typed in, so
// "abc" becomes "ab" in Title, while Body keeps its text and the user's focus.
TEST(ActTypingWire, AKeyStepGoesBackToTheRunsFieldAndFailsOnceItIsGone) {
  ActServe serve(typingScene());
  serve.look("Editor");
  int title = serve.number("Title");
  ActRun run = serve.act(serve.withSnapshot("[" + typeInto(title, "abc") + R"(,{"do":"key","keys":"backspace"}])"));
  ASSERT_TRUE(run.reply["ok"].GetBool()) << toJson(run.reply);
  EXPECT_TRUE(run.step(1)["ok"].GetBool()) << toJson(run.reply);
  EXPECT_EQ(serve.attribute(30, "title", "AXValue"), R"("ab")") << "the backspace went to the run's field";
  EXPECT_EQ(serve.attribute(30, "body", "AXValue"), R"("notes")") << "not to the user's";
  EXPECT_EQ(serve.attribute(30, "body", "AXFocused"), "true");

  // The field goes away after the typing: the key step has nowhere to go.
  ASSERT_TRUE(serve.control(R"({"cmd":"set-attr","pid":30,"element":"title","attr":"AXValue","value":""})")["ok"]
                  .GetBool());
  // A fresh look gives a new snapshot and new numbers for the second act.
  serve.look("Editor");
  std::string steps = "[" + typeInto(serve.number("Title"), "x") + R"(,{"do":"wait","seconds":0.3},{"do":"key","keys":"backspace"}])";
  // Sent by hand rather than with act(), so the test can act on the desktop before the reply
  // arrives.
  serve.send(R"({"id":5,"cmd":"act","args":)" + serve.withSnapshot(steps) + "}");
  // The type step takes about a second (its watch); remove the field during the plain wait.
  auto first = serve.nextWithin(10);
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(serve.control(R"({"cmd":"remove-element","pid":30,"element":"title"})")["ok"].GetBool());
  // The reply itself is ok. The failure sits in result.stopped, with steps counted from 1, so the
  // key step is step 3.
  ActRun gone = serve.collect();
  ASSERT_TRUE(gone.reply["ok"].GetBool()) << toJson(gone.reply);
  EXPECT_EQ(toJson(gone.result()["stopped"]),
            R"({"step":3,"code":"element-stale","message":"The field the previous step worked in is gone; look again"})");
}

// Here the Editor is in the background and the Writer is in front. With "real", keys go by the hid
// route, and the run reports giving the front back to the Writer.
TEST(ActTypingWire, RealTypingBringsTheApplicationForwardAndGivesTheFrontBack) {
  ActServe serve(typingScene("", R"(, "active": true)"));
  serve.look("Editor");
  serve.sent();
  ActRun run = serve.act(serve.withSnapshot("[" + typeInto(serve.number("Title"), "hi", R"(,"real":true)") + "]"));
  ASSERT_TRUE(run.reply["ok"].GetBool()) << toJson(run.reply);
  EXPECT_STREQ(run.step(0)["via"].GetString(), "pointer") << toJson(run.reply);
  EXPECT_EQ(serve.attribute(30, "title", "AXValue"), R"("hi")");
  EXPECT_GT(keyDowns(serve, "hid"), 0);
  EXPECT_EQ(toJson(run.result()["restoredFront"]), R"({"app":"Writer"})");
}

// The pasteboard is loaded with the user's item first. After the paste step puts "pasted" into
// Title, the pasteboard must hold exactly that item again.
TEST(ActTypingWire, APasteGivesTheUserTheirPasteboardBack) {
  ActServe serve(typingScene());
  serve.look("Editor");
  ASSERT_TRUE(serve.control(R"({"cmd":"pasteboard","write":[{"public.utf8-plain-text":"theirs"}]})")["ok"].GetBool());
  ActRun run = serve.act(serve.withSnapshot(R"([{"do":"paste","element":)" + std::to_string(serve.number("Title")) +
                                            R"(,"text":"pasted"}])"));
  ASSERT_TRUE(run.reply["ok"].GetBool()) << toJson(run.reply);
  EXPECT_TRUE(run.step(0)["ok"].GetBool()) << toJson(run.reply);
  EXPECT_EQ(serve.attribute(30, "title", "AXValue"), R"("pasted")");
  auto board = serve.control(R"({"cmd":"pasteboard"})");
  EXPECT_EQ(toJson(board["items"]), R"([{"public.utf8-plain-text":"theirs"}])");
}

// The desktop reports the user typing for 30 seconds. The act is sent by hand to add timeoutMs
// 2500, and must stop with user-active before collect's default 30 s, with Body unchanged and
// nothing sent.
TEST(ActTypingWire, TheUsersOwnTypingInTheFieldIsWaitedForAndNeverTypedOver) {
  ActServe serve(typingScene());
  serve.look("Editor");
  ASSERT_TRUE(serve.control(R"({"cmd":"user","input":"keyboard","seconds":30})")["ok"].GetBool());
  serve.sent();
  serve.send(R"({"id":5,"cmd":"act","timeoutMs":2500,"args":)" +
             serve.withSnapshot("[" + typeInto(serve.number("Body"), "more") + "]") + "}");
  ActRun run = serve.collect();
  ASSERT_TRUE(run.reply["ok"].GetBool()) << toJson(run.reply);
  EXPECT_EQ(toJson(run.result()["stopped"]),
            R"({"step":1,"code":"user-active","message":"The user is typing in that field; try again when they pause"})");
  EXPECT_EQ(serve.attribute(30, "body", "AXValue"), R"("notes")");
  EXPECT_EQ(serve.sentEvents(), 0u);
}

// An unknown key name stops step 1 with bad-request before anything happens. No event or record is
// sent, and Body keeps the focus because Title was never focused.
TEST(ActTypingWire, AKeyCombinationThatCannotBeReadSendsNothing) {
  ActServe serve(typingScene());
  serve.look("Editor");
  serve.sent();
  ActRun run = serve.act(serve.withSnapshot(R"([{"do":"key","element":)" + std::to_string(serve.number("Title")) +
                                            R"(,"keys":"cmd+nosuchkey"}])"));
  ASSERT_TRUE(run.reply["ok"].GetBool()) << toJson(run.reply);
  EXPECT_EQ(toJson(run.result()["stopped"]),
            R"({"step":1,"code":"bad-request","message":"Unknown keys cmd+nosuchkey"})");
  EXPECT_EQ(serve.sentEvents(), 0u);
  EXPECT_EQ(serve.attribute(30, "body", "AXFocused"), "true") << "nothing was focused either";
}

// The text holds a four-byte character followed by a modifier, and an "e" followed by a combining
// accent. The web field must end with exactly these bytes, so neither sequence is split or
// reordered while it is posted as keys.
TEST(ActTypingWire, ComposedCharactersAreTypedWholeAndFoundByTheForegroundWait) {
  ActServe serve(typingScene());
  serve.look("Editor");
  // Typed as events (a field in a web page), so the wait for the text's tail decides when the step
  // is over.
  const std::string text = "ok \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD cafe\xCC\x81";  // thumbs up, medium skin; e + combining acute
  ActRun run = serve.act(serve.withSnapshot(R"([{"do":"type","element":)" + std::to_string(serve.number("Name")) +
                                            R"(,"text":")" + text + R"("}])"));
  ASSERT_TRUE(run.reply["ok"].GetBool()) << toJson(run.reply);
  EXPECT_EQ(toJson(run.step(0)),
            R"({"n":1,"ok":true,"via":"app","outcome":"done","evidence":"The field's value now contains the text"})");
  EXPECT_EQ(serve.attribute(30, "web-name", "AXValue"), "\"" + text + "\"");
}

// numberWithSubrole is needed because the password field is listed without its name. A value set
// into it cannot be read back, so the step is ok but its outcome is "unsure".
TEST(ActTypingWire, APasswordFieldIsNeverReadBack) {
  ActServe serve(typingScene());
  serve.look("Editor");
  ActRun run = serve.act(serve.withSnapshot("[" + typeInto(serve.numberWithSubrole("AXSecureTextField"), "s3cret") + "]"));
  ASSERT_TRUE(run.reply["ok"].GetBool()) << toJson(run.reply);
  EXPECT_EQ(toJson(run.step(0)),
            R"({"n":1,"ok":true,"via":"ax","outcome":"unsure","evidence":"This is a password field, so its value can't be read back; look to check"})");
}

}  // namespace
}  // namespace orvel::test

namespace orvel::test {
namespace {

// A form in the background (pid 50, window 701): a phone field that formats what is typed (and
// drops letters), and a code field that hands the focus to the next one when it changes. The
// application's focus is in the code field, or in the phone field.
std::string formScene(bool inCode) {
  // The application in front (pid 60) has no elements, so the Form is always in the background.
  // inCode decides which one of Phone and Code has the focus: the other is always set to false.
  return std::string(R"({"displays": [{"id": 1, "bounds": [0, 0, 1512, 982], "pixelWidth": 1512}],
  "system": {"idleSeconds": 30},
  "apps": [{"pid": 60, "name": "Front", "active": true},
    {"pid": 50, "name": "Form", "ax": {"children": [
      {"role": "AXWindow", "title": "Form", "windowNumber": 701, "children": [
        {"id": "phone", "role": "AXTextField", "title": "Phone", "value": "", "format": "phone", "focused": )") +
         (inCode ? "false" : "true") + R"(, "frame": [20, 60, 200, 24], "settable": ["AXValue", "AXFocused"]},
        {"id": "code", "role": "AXTextField", "title": "Code", "value": "", "focused": )" +
         (inCode ? "true" : "false") + R"(, "frame": [20, 100, 60, 24],
         "settable": ["AXValue", "AXFocused"], "on": {"setValue": [{"cmd": "focus", "element": "next"}]}},
        {"id": "next", "role": "AXTextField", "title": "Next", "value": "", "frame": [100, 100, 60, 24],
         "settable": ["AXValue", "AXFocused"]}]}]}}],
  "windows": [{"number": 701, "owner": 50, "bounds": [0, 40, 400, 300], "title": "Form"}]})";
}

// Each case needs its own starting focus, so a new ActServe and scene is built per case, and no
// typing carries over from one case to the next.
TEST(ActTypingOutcomeWire, EachWayTypedTextCanLookAfterwardsHasItsOwnEvidence) {
  struct Case {
    bool inCode;  // where the application's focus is
    std::string steps;  // with N for the number of the named field
    const char* field;
    const char* record;
  };
  const Case cases[] = {
      {false, R"([{"do":"type","element":N,"text":"5551234567"}])", "Phone",
       R"({"n":1,"ok":true,"via":"app","outcome":"unsure","evidence":"The field's value doesn't show the text as typed; look to check"})"},
      {true, R"([{"do":"type","text":"7"}])", "Code",
       R"({"n":1,"ok":true,"via":"app","outcome":"unsure","evidence":"The focus moved to another field, so the text can't be checked; look to check"})"},
      // Letters in a phone field: nothing changes, nothing is announced.
      {false, R"([{"do":"type","element":N,"text":"call"}])", "Phone",
       R"({"n":1,"ok":false,"via":"app","outcome":"no_change","evidence":"The field's value didn't change, so the text didn't go in","error":"no-change"})"},
  };
  for (const Case& c : cases) {
    ActServe serve(formScene(c.inCode));
    serve.look("Form");
    std::string steps = c.steps;
    // Only the first 'N' is replaced, and each step list holds at most one. The Code case has
    // none, so it types into the application's focus and serve.number is not called for it.
    if (auto at = steps.find('N'); at != std::string::npos) steps.replace(at, 1, std::to_string(serve.number(c.field)));
    ActRun run = serve.act(serve.withSnapshot(steps));
    ASSERT_TRUE(run.reply["ok"].GetBool()) << toJson(run.reply);
    EXPECT_EQ(toJson(run.step(0)), c.record) << c.field;
  }
}

}  // namespace
}  // namespace orvel::test
