// The peek command through the real program, over small desktops of its own.
#include <gtest/gtest.h>

#include <string>

#include "service/scene_serve.h"

namespace orvel::test {
namespace {

// A login form: a button, a field, a password field and a field with a long value; window 301.
std::string formScene() {
  std::string longValue(250, 'x');
  return R"({"displays": [{"id": 1, "bounds": [0, 0, 1512, 982], "pixelWidth": 3024}],
  "apps": [{"pid": 30, "name": "Form", "active": true, "ax": {"children": [
      {"role": "AXWindow", "title": "Sign in", "windowNumber": 301, "frame": [100, 100, 600, 400], "children": [
        {"id": "go", "role": "AXButton", "title": "Go", "frame": [110, 110, 80, 30], "actions": ["AXPress"]},
        {"id": "user", "role": "AXTextField", "description": "User", "value": "ann", "frame": [110, 150, 300, 30],
         "settable": ["AXValue"]},
        {"id": "pass", "role": "AXSecureTextField", "description": "Password", "value": "hunter2",
         "frame": [110, 190, 300, 30], "settable": ["AXValue"]},
        {"id": "note", "role": "AXTextField", "subrole": "AXSecureTextField", "description": "PIN", "value": "1234",
         "frame": [110, 230, 300, 30], "settable": ["AXValue"]},
        {"id": "long", "role": "AXTextField", "description": "Notes", "value": ")" +
         longValue + R"(", "frame": [110, 270, 300, 30], "settable": ["AXValue"]}]}]}}],
  "windows": [{"number": 301, "owner": 30, "bounds": [100, 100, 600, 400], "title": "Sign in"}]})";
}

// Each test gets its own helper process over formScene and a fresh look at Form taken in SetUp;
// `sid` is that look's snapshot id, which peek requests pass back to name the snapshot.
class PeekWire : public ::testing::Test {
 protected:
  void SetUp() override {
    // The look has to come before any peek that names a snapshot, because the element numbers peek
    // accepts are the ones this look assigned.
    auto look = serve.ask("look", R"({"app": "Form"})");
    ASSERT_TRUE(look["ok"].GetBool()) << toJson(look);
    sid = look["result"]["snapshot"].GetString();
  }
  // `args` is the raw JSON object text of the peek arguments, spliced into a request with id 1.
  rapidjson::Document peek(const std::string& args) { return serve.ask("peek", args); }

  SceneServe serve{formScene()};
  std::string sid;
};

// The desktop changes after the snapshot. Element 1's title changes, so it no longer matches what
// the snapshot saw and is reported as stale. Element 2 only changes its value, so it still matches
// and comes back with the new value.
TEST_F(PeekWire, ElementsAreCheckedAgainstTheSnapshot) {
  // Numbers: 1 Go, 2 user, 3 pass, 4 PIN, 5 long.
  ASSERT_TRUE(serve.control(R"({"cmd":"set-attr","pid":30,"element":"go","attr":"AXTitle","value":"Send"})")["ok"]
                  .GetBool());
  ASSERT_TRUE(serve.control(R"({"cmd":"set-attr","pid":30,"element":"user","attr":"AXValue","value":"bob"})")["ok"]
                  .GetBool());
  // The list mixes kinds of entries. The string "x" is dropped from the reply. 0 and 6 fall
  // outside the five numbered elements. 2.7 is read as element 2, and 4294967298 is too large to
  // name any element.
  auto reply = peek(R"({"snapshot": ")" + sid + R"(", "elements": [1, 2, "x", 3, 4, 5, 0, 6, 2.7, 4294967298]})");
  ASSERT_TRUE(reply["ok"].GetBool()) << toJson(reply);
  const auto& r = reply["result"];
  std::string longValue(200, 'x');
  // The secure fields, one by role and one only by subrole, come back with an empty name and no
  // value even though both have descriptions. Field 4 keeps its AXTextField role. The
  // 250-character value comes back cut to 200.
  EXPECT_EQ(toJson(r["elements"]),
            std::string(R"([{"n":1,"stale":true},)") +                                   // relabelled
                R"({"n":2,"role":"AXTextField","name":"User","value":"bob"},)" +          // new value
                R"({"n":3,"role":"AXSecureTextField","name":""},)" +                      // never a value
                R"({"n":4,"role":"AXTextField","name":""},)" +                             // secure by subrole
                R"({"n":5,"role":"AXTextField","name":"Notes","value":")" + longValue + R"("},)" +
                R"({"n":0,"stale":true},{"n":6,"stale":true},)" +
                R"({"n":2,"role":"AXTextField","name":"User","value":"bob"},)" +
                // 2^32 + 2 would wrap onto element 2: it names nothing.
                R"({"n":4294967298,"stale":true}])");
  // The window is the snapshot's window 301 with its title. A peek without points still answers
  // with an empty points array, and this app's result has no url member.
  EXPECT_EQ(toJson(r["window"]), R"({"number":301,"title":"Sign in"})");
  EXPECT_EQ(r["app"]["pid"].GetInt(), 30);
  EXPECT_EQ(toJson(r["points"]), "[]");
  EXPECT_FALSE(r.HasMember("url"));
}

// Points are in snapshot image coordinates and are mapped back to the desktop before the hit test.
// Entries that are not a pair of numbers, [5] and "a", are dropped, which leaves three results
// from five entries.
TEST_F(PeekWire, PointsNameWhatIsThereNow) {
  // The snapshot's scale is 2 * sqrt(1150000 / 960000): point (x, y) lies at x / scale + 100.
  auto look = serve.ask("look", R"({"app": "Form", "maxEdge": 600})");  // scale 1: pixels are points
  std::string one = look["result"]["snapshot"].GetString();
  // With scale 1, (50, 25) lands at (150, 125), inside Go's frame of x 110–190 and y 110–140.
  // (700, 700) lands at (800, 800), past the window's right edge at 700. (30, 70.5) lands at (130,
  // 170.5), inside the user field's y range of 150–180.
  auto reply = peek(R"({"snapshot": ")" + one + R"(", "points": [[50, 25], [5], "a", [700, 700], [30, 70.5]]})");
  ASSERT_TRUE(reply["ok"].GetBool()) << toJson(reply);
  const auto& points = reply["result"]["points"];
  ASSERT_EQ(points.Size(), 3u);
  EXPECT_EQ(points[0]["x"].GetInt(), 50);
  EXPECT_STREQ(points[0]["role"].GetString(), "AXButton");
  EXPECT_STREQ(points[0]["name"].GetString(), "Go");
  EXPECT_EQ(points[0]["app"]["pid"].GetInt(), 30);
  EXPECT_FALSE(points[1].HasMember("role"));  // outside the window: nothing there
  EXPECT_STREQ(points[2]["name"].GetString(), "User");
  EXPECT_EQ(points[2]["y"].GetDouble(), 70.5);
}

// Errors come in a fixed order. An unknown snapshot id is reported as gone even when an app is
// also given. A snapshot that is not a string counts as absent, and with no app as well the
// request is rejected.
TEST_F(PeekWire, TheSnapshotIsNamedOrFoundByApp) {
  struct Case {
    std::string args;
    const char* code;
    std::string message;
  } cases[] = {
      {R"({"snapshot": "zzzzzzzz", "app": "Form"})", "snapshot-gone",
       "That snapshot is gone; look again with computer_look"},
      {R"({"app": "Ghost"})", "app-not-found", "Ghost isn't running"},
      {R"({})", "bad-request", "Pass the snapshot from computer_look (or the app) to look up elements or points"},
      {R"({"snapshot": 5})", "bad-request",
       "Pass the snapshot from computer_look (or the app) to look up elements or points"},
  };
  // SCOPED_TRACE labels any failure with the arguments of the case that produced it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    auto reply = peek(c.args);
    EXPECT_EQ(codeOf(reply), c.code);
    EXPECT_EQ(messageOf(reply), c.message);
  }
  // Without a snapshot, the app is found by name regardless of case. Element 2 still holds the
  // scene's own value "ann", because this test's desktop was never changed.
  auto byApp = peek(R"({"app": "form", "elements": [2]})");
  ASSERT_TRUE(byApp["ok"].GetBool()) << toJson(byApp);
  EXPECT_STREQ(byApp["result"]["elements"][0]["value"].GetString(), "ann");
}

// Hit testing goes down through AXGroup elements that have no frame and reaches their framed
// children. A point on no element falls back to the window.
TEST(PeekHitWire, APointNamesTheFramedElementThereThroughGroupsWithoutFrames) {
  // The label and the button sit two groups deep; neither group has a frame of its own.
  SceneServe serve(R"({"displays": [{"id": 1, "bounds": [0, 0, 1512, 982], "pixelWidth": 3024}],
    "apps": [{"pid": 30, "name": "Shop", "active": true, "ax": {"children": [
        {"role": "AXWindow", "title": "Basket", "windowNumber": 301, "frame": [100, 100, 600, 400], "children": [
          {"role": "AXGroup", "children": [{"role": "AXGroup", "children": [
            {"role": "AXStaticText", "description": "Total", "value": "12.50", "frame": [120, 130, 200, 20]},
            {"role": "AXButton", "title": "Pay", "frame": [120, 170, 80, 30], "actions": ["AXPress"]}]}]}]}]}}],
    "windows": [{"number": 301, "owner": 30, "bounds": [100, 100, 600, 400], "title": "Basket"}]})");
  auto look = serve.ask("look", R"({"app": "Shop", "maxEdge": 600})");  // scale 1: pixels are points
  ASSERT_TRUE(look["ok"].GetBool()) << toJson(look);
  std::string sid = look["result"]["snapshot"].GetString();
  // The points land at (140, 140), inside Total (y 130–150); at (150, 185), inside Pay (y
  // 170–200); and at (500, 400), inside the window but on no element.
  auto reply = serve.ask("peek", R"({"snapshot": ")" + sid + R"(", "points": [[40, 40], [50, 85], [400, 300]]})");
  ASSERT_TRUE(reply["ok"].GetBool()) << toJson(reply);
  const auto& points = reply["result"]["points"];
  ASSERT_EQ(points.Size(), 3u);
  EXPECT_STREQ(points[0]["role"].GetString(), "AXStaticText");
  EXPECT_STREQ(points[0]["name"].GetString(), "Total");
  EXPECT_STREQ(points[1]["role"].GetString(), "AXButton");
  EXPECT_STREQ(points[1]["name"].GetString(), "Pay");
  EXPECT_STREQ(points[2]["role"].GetString(), "AXWindow");  // on no element: the window itself
}


// A screen snapshot covers every app. A peek with any point over the parent app's window is
// refused as a whole, wherever that point sits in the list.
TEST(PeekScreenWire, PointsOverOrvelsOwnWindowAreRefused) {
  // The desktop app (the helper's parent) shows a window on the right half; an editor on the left.
  SceneServe serve(R"({"displays": [{"id": 1, "bounds": [0, 0, 1000, 600], "pixelWidth": 1000}],
    "apps": [{"pid": 30, "name": "Editor", "active": true, "ax": {"children": [
        {"role": "AXWindow", "title": "Notes", "windowNumber": 301, "children": [
          {"role": "AXButton", "title": "Save", "frame": [20, 20, 80, 30], "actions": ["AXPress"]}]}]}},
      {"pid": "parent", "name": "Orvel", "bundleId": "ai.orvel.desktop", "ax": {"children": [
        {"role": "AXWindow", "title": "Chat", "windowNumber": 601, "children": [
          {"role": "AXTextArea", "value": "hello", "frame": [520, 20, 400, 300]}]}]}}],
    "windows": [{"number": 601, "owner": "parent", "bounds": [500, 0, 500, 600], "title": "Chat"},
                {"number": 301, "owner": 30, "bounds": [0, 0, 500, 600], "title": "Notes"}]})");
  // A 1000-point display with 1000 pixels, capped at an edge of 1000, gives scale 1, so image
  // pixels equal desktop points.
  auto screen = serve.ask("screen", R"({"maxEdge": 1000})");
  ASSERT_TRUE(screen["ok"].GetBool()) << toJson(screen);
  ASSERT_DOUBLE_EQ(screen["result"]["scale"].GetDouble(), 1);
  std::string sid = screen["result"]["snapshot"].GetString();

  // (50, 30) is inside Save's frame [20, 20, 80, 30], in window 301 of pid 30.
  auto fine = serve.ask("peek", R"({"snapshot": ")" + sid + R"(", "points": [[50, 30]]})");
  ASSERT_TRUE(fine["ok"].GetBool()) << toJson(fine);
  EXPECT_STREQ(fine["result"]["points"][0]["name"].GetString(), "Save");
  EXPECT_EQ(fine["result"]["points"][0]["app"]["pid"].GetInt(), 30);
  // A screen snapshot has no single window, so the result takes its app from the first point and
  // carries no window member.
  EXPECT_EQ(fine["result"]["app"]["pid"].GetInt(), 30);  // the first point's app
  EXPECT_FALSE(fine["result"].HasMember("window"));

  // (600, 100) and (700, 500) both lie in window 601's bounds, x 500–1000. The refusal carries no
  // partial result, even when an allowed point comes first.
  for (const char* points : {"[[600, 100]]", "[[50, 30], [700, 500]]", "[[700, 500], [50, 30]]"}) {
    SCOPED_TRACE(points);
    auto refused = serve.ask("peek", R"({"snapshot": ")" + sid + R"(", "points": )" + points + "}");
    EXPECT_EQ(codeOf(refused), "app-not-allowed");
    EXPECT_EQ(messageOf(refused), "That's Orvel itself; Orvel can't look at or operate its own windows");
    EXPECT_FALSE(refused.HasMember("result"));
  }
  // Without points the front application answers for the snapshot.
  auto none = serve.ask("peek", R"({"snapshot": ")" + sid + R"("})");
  ASSERT_TRUE(none["ok"].GetBool()) << toJson(none);
  EXPECT_EQ(none["result"]["app"]["pid"].GetInt(), 30);
}

}  // namespace
}  // namespace orvel::test
