// Texts of other applications that are not valid UTF-8, through the real program: every reading
// answers, each invalid sequence shown as one U+FFFD (a stray byte; a character cut short; a lone
// surrogate written as UTF-8, whose three bytes are each one); a text holding a NUL is written whole.
#include <gtest/gtest.h>

#include <string>

#include "service/scene_serve.h"

namespace orvel::test {
namespace {

const std::string kFffd = "\xEF\xBF\xBD";

// An editor whose name, bundle identifier, window title, button title, action name, field
// description, field value and page address each hold bytes that are not valid text; and an app
// whose name and window title hold a NUL. The scene file is written as these bytes stand.
std::string badTextScene() {
  return std::string(R"({"displays": [{"id": 1, "bounds": [0, 0, 1512, 982], "pixelWidth": 3024}],
  "apps": [{"pid": 30, "name": "Ed)") + "\xFE" + R"(itor", "bundleId": "com.example.ed)" + "\xFF" + R"(",
     "active": true, "ax": {"children": [
      {"role": "AXWindow", "title": "No)" + "\xFF" + R"(tes", "windowNumber": 301, "children": [
        {"id": "save", "role": "AXButton", "title": "Sa)" + "\xFF" + R"(ve", "frame": [20, 60, 80, 30],
         "actions": ["AXPress", "Sh)" + "\xFF" + R"(ow"]},
        {"id": "note", "role": "AXTextField", "description": "No)" + "\xE2\x82" + R"(te", "value": "lone \udc00 half",
         "frame": [20, 100, 300, 30], "settable": ["AXValue"]},
        {"role": "AXWebArea", "url": "https://a.example/)" + "\xF0\x9F\x98" + R"(", "frame": [20, 140, 700, 400]}]}]}},
    {"pid": 31, "name": "Two\u0000Part", "ax": {"children": [
      {"role": "AXWindow", "title": "Tab\u0000bed", "windowNumber": 311}]}}],
  "windows": [{"number": 301, "owner": 30, "bounds": [0, 40, 800, 600], "title": "No)" + "\xFF" + R"(tes"},
              {"number": 311, "owner": 31, "bounds": [900, 40, 500, 400], "title": "Tab\u0000bed"}]})";
}

const std::string kEditor = "Ed" + kFffd + "itor";
const std::string kTitle = "No" + kFffd + "tes";
const std::string kNul = std::string("Two\0Part", 8);

std::string textOf(const rapidjson::Value& v) { return std::string(v.GetString(), v.GetStringLength()); }

TEST(AppTextWire, ALookAndAPeekAnswerWithReplacementCharacters) {
  SceneServe serve(badTextScene());
  // The name shown for the application finds it.
  auto look = serve.ask("look", R"({"app": ")" + kEditor + R"("})");
  ASSERT_TRUE(look["ok"].GetBool()) << toJson(look);
  const auto& r = look["result"];
  EXPECT_EQ(textOf(r["app"]["name"]), kEditor);
  EXPECT_EQ(textOf(r["app"]["names"][0]), kEditor);
  EXPECT_EQ(textOf(r["app"]["bundleId"]), "com.example.ed" + kFffd);
  EXPECT_EQ(textOf(r["window"]["title"]), kTitle);
  EXPECT_EQ(textOf(r["url"]), "https://a.example/" + kFffd);
  EXPECT_EQ(toJson(r["nodes"]),
            R"([{"d":0,"role":"AXWindow","name":")" + kTitle + R"("},)" +
                R"({"d":1,"role":"AXButton","name":"Sa)" + kFffd + R"(ve","at":[93,54],"actions":["AXPress","Sh)" +
                kFffd + R"(ow"],"n":1},)" + R"({"d":1,"role":"AXTextField","value":"lone )" + kFffd + kFffd + kFffd +
                R"( half","desc":"No)" + kFffd + R"(te","at":[263,116],"n":2},)" +
                R"({"d":1,"role":"AXWebArea","at":[573,464]}])");

  std::string sid = r["snapshot"].GetString();
  auto peek = serve.ask("peek", R"({"snapshot": ")" + sid + R"(", "elements": [1, 2], "points": [[93, 54]]})");
  ASSERT_TRUE(peek["ok"].GetBool()) << toJson(peek);
  const auto& p = peek["result"];
  EXPECT_EQ(textOf(p["app"]["name"]), kEditor);
  EXPECT_EQ(textOf(p["window"]["title"]), kTitle);
  EXPECT_EQ(toJson(p["elements"]), R"([{"n":1,"role":"AXButton","name":"Sa)" + kFffd + R"(ve"},)" +
                                        R"({"n":2,"role":"AXTextField","name":"No)" + kFffd +
                                        R"(te","value":"lone )" + kFffd + kFffd + kFffd + R"( half"}])");
  EXPECT_EQ(textOf(p["points"][0]["name"]), "Sa" + kFffd + "ve");
  EXPECT_EQ(textOf(p["points"][0]["app"]["name"]), kEditor);
}

TEST(AppTextWire, AppsAnswersWithReplacementCharactersAndNamesWhole) {
  SceneServe serve(badTextScene());
  auto apps = serve.ask("apps", "{}");
  ASSERT_TRUE(apps["ok"].GetBool()) << toJson(apps);
  const auto& list = apps["result"]["apps"];
  ASSERT_EQ(list.Size(), 2u) << toJson(list);
  EXPECT_EQ(textOf(list[0]["name"]), kEditor);
  EXPECT_EQ(textOf(list[0]["bundleId"]), "com.example.ed" + kFffd);
  EXPECT_EQ(textOf(list[0]["windows"][0]["title"]), kTitle);
  EXPECT_EQ(textOf(list[1]["name"]), kNul);
  EXPECT_EQ(textOf(list[1]["names"][0]), kNul);
  EXPECT_EQ(textOf(list[1]["windows"][0]["title"]), std::string("Tab\0bed", 7));
}

TEST(AppTextWire, ANameHoldingANulIsWrittenWholeInALook) {
  SceneServe serve(badTextScene());
  auto look = serve.ask("look", R"({"window": 311})");
  ASSERT_TRUE(look["ok"].GetBool()) << toJson(look);
  EXPECT_EQ(textOf(look["result"]["app"]["name"]), kNul);
  EXPECT_EQ(textOf(look["result"]["window"]["title"]), std::string("Tab\0bed", 7));
}

}  // namespace
}  // namespace orvel::test
