// The window-text subcommand run as the desktop app runs it: its JSON line and exit status.
#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/json.h"
#include "support/temp_dir.h"

namespace orvel::test {
namespace {

struct ToolRun {
  int status = -1;
  std::string out;
};

ToolRun windowTextTool(const std::vector<std::string>& args, const std::string& scene) {
  TempDir dir;
  std::vector<std::string> env{"ORVEL_SIM_SCENE=" + dir.write("scene.json", scene)};
  std::vector<std::string> all{"window-text"};
  all.insert(all.end(), args.begin(), args.end());
  ChildProcess child(HELPER_PATH, all, env);
  child.closeInput();
  ToolRun r;
  r.out = child.readAll();
  r.status = child.wait().value_or(-1);
  return r;
}

std::string scene(const std::string& children, bool trusted = true) {
  return std::string(R"({"system": {"accessibility": )") + (trusted ? "true" : "false") +
         R"(}, "apps": [{"pid": 10, "name": "Editor", "ax": {"children": [
      {"role": "AXWindow", "title": "Doc", "frame": [10, 20, 400, 300]},
      {"role": "AXWindow", "title": "Notes", "frame": [500, 20, 400, 300], "children": [)" +
         children + "]}]}}]}";
}

TEST(WindowTextTool, PrintsTheTextsOfTheWindowAtTheRectangle) {
  const std::string children = R"({"role": "AXWebArea", "url": "https://a.example/", "children": [
      {"role": "AXStaticText", "value": "hello"}, {"role": "AXSecureTextField", "value": "hunter2"}]})";
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {{"10", "502", "18.5", "401", "297"},
       R"({"title":"Notes","url":"https://a.example/","texts":["Notes","hello"],"cut":0})"},
      // No window matches: the main window (the first) is read.
      {{"10", "0", "0", "100", "100"}, R"({"title":"Doc","url":null,"texts":["Doc"],"cut":0})"},
      {{"11", "500", "20", "400", "300"}, R"({"title":"","url":null,"texts":[],"cut":0})"},
      {{"x", "500", "20", "400", "300"}, R"({"title":"","url":null,"texts":[],"cut":0})"},
      // A pid beyond the range of process ids names none, rather than wrapping onto pid 10.
      {{"4294967306", "500", "20", "400", "300"}, R"({"title":"","url":null,"texts":[],"cut":0})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    ToolRun r = windowTextTool(c.args, scene(children));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.out + "\n");
  }
}

// Texts that are not valid UTF-8 print with one U+FFFD for each invalid sequence: a stray byte, a
// character cut short, each byte of a lone surrogate written as UTF-8.
TEST(WindowTextTool, InvalidTextPrintsWithReplacementCharacters) {
  const std::string fffd = "\xEF\xBF\xBD";
  const std::string children = std::string(R"({"role": "AXWebArea", "url": "https://a.example/)") + "\xF0\x9F\x98" +
                               R"(", "children": [{"role": "AXStaticText", "value": "a)" + "\xE2\x82" +
                               R"(b"}, {"role": "AXButton", "title": "Sa)" + "\xFF" +
                               R"(ve", "description": "lone \udc00 half"}]})";
  ToolRun r = windowTextTool({"10", "500", "20", "400", "300"}, scene(children));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, R"({"title":"Notes","url":"https://a.example/)" + fffd + R"(","texts":["Notes","a)" + fffd +
                       R"(b","Sa)" + fffd + R"(ve","lone )" + fffd + fffd + fffd + R"( half"],"cut":0})" + "\n");
}

TEST(WindowTextTool, ExitsWith3WithoutTheAccessibilityPermission) {
  ToolRun r = windowTextTool({"10", "500", "20", "400", "300"}, scene("", false));
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "");
}

TEST(WindowTextTool, ATreeDeeperThan120LevelsIsCutButKeepsItsTexts) {
  std::string deep = R"({"role": "AXStaticText", "value": "too deep"})";
  for (int i = 0; i < 125; ++i) deep = R"({"role": "AXGroup", "description": "level", "children": [)" + deep + "]}";
  ToolRun r = windowTextTool({"10", "500", "20", "400", "300"}, scene(deep));
  EXPECT_EQ(r.status, 0);
  auto record = parseJson(r.out);
  ASSERT_TRUE(record.IsObject()) << r.out;
  EXPECT_EQ(record["cut"].GetInt(), 1);
  // The window's title and the descriptions of depths 1 to 120.
  EXPECT_EQ(record["texts"].Size(), 121u);
}

TEST(WindowTextTool, SlowElementsRunIntoItsTimeLimit) {
  // 30 rows that take 0.2 s each need 6 s; the walk stops after 4.
  ToolRun r = windowTextTool({"10", "500", "20", "400", "300"},
                             scene(R"({"role": "AXTable", "generate": {"rows": 30, "delay": 0.2}})"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, R"({"title":"Notes","url":null,"texts":["Notes"],"cut":1})"
                   "\n");
}

}  // namespace
}  // namespace orvel::test
