// The examples of docs/protocol.md run against the program on the built-in demo desktop, and the
// helper writes what they show. Each example starts a fresh helper; its requests are also checked
// against the schema's definition of their command (and, as in every wire test, each line the
// helper writes against the schema: serve_lines_checked.cpp).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "support/child_process.h"
#include "support/doc_examples.h"
#include "support/json.h"
#include "support/serve_schema.h"

namespace orvel::test {
namespace {

// The whole file is read as one string. An unreadable path gives an empty string, so no examples
// are found and the count check in EveryExampleRunsAsShown fails.
std::string readFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The helper on the demo desktop, as `scripts/dev.sh run` starts it.
class DemoHelper {
 public:
  DemoHelper() : child_(HELPER_PATH, {"serve"}) {}
  // Waits up to 30 seconds for one line. A missing line gives nullopt, so callers can assert on it
  // instead of parsing nothing.
  std::optional<rapidjson::Document> next() {
    auto line = child_.readLine(30);
    if (!line) return std::nullopt;
    return parseJson(*line);
  }
  void send(const std::string& line) { child_.send(line + "\n"); }

 private:
  ChildProcess child_;
};

// Sends a request of the example, checking it against the definition of its command.
void sendRequest(DemoHelper& helper, const ExampleLine& line, const Bindings& bindings) {
  // Placeholders already bound from earlier replies are filled in before parsing. Unbound ones
  // stay as written.
  std::string request = withBindings(line.json, bindings);
  auto json = parseJson(request);
  ASSERT_FALSE(json.HasParseError()) << "line " << line.lineNumber << " is not JSON";
  // A command with no definition in the schema is sent unchecked.
  std::string definition = "#/definitions/request/" + std::string(json["cmd"].GetString());
  if (ServeSchema::shared().has(definition)) {
    EXPECT_EQ(ServeSchema::shared().check(json, definition), "") << "the request of line " << line.lineNumber;
  }
  helper.send(request);
}

// Reads the lines of a group that may come in any order and matches each to one of them.
void expectGroup(DemoHelper& helper, const std::vector<const ExampleLine*>& group, Bindings& bindings) {
  // Reads exactly as many lines as the group holds. `waiting` keeps the example lines not yet
  // matched. Each candidate is tried on a copy of the bindings, so a candidate that fails halfway
  // leaves no partial bindings behind, and the first one that matches wins.
  std::vector<const ExampleLine*> waiting = group;
  for (std::size_t i = 0; i < group.size(); ++i) {
    auto actual = helper.next();
    ASSERT_TRUE(actual) << "no line for line " << group.front()->lineNumber << " or its group";
    std::string faults;
    bool matched = false;
    for (auto it = waiting.begin(); it != waiting.end() && !matched; ++it) {
      Bindings tried = bindings;
      std::string fault = matchExample(parseJson((*it)->json), *actual, tried);
      if (fault.empty()) {
        bindings = tried;
        // Setting `matched` ends the loop before `++it` would touch the erased iterator.
        waiting.erase(it);
        matched = true;
      } else {
        faults += "\n  line " + std::to_string((*it)->lineNumber) + ": " + fault;
      }
    }
    EXPECT_TRUE(matched) << "the helper wrote " << toJson(*actual).substr(0, 300) << ", which matches none:" << faults;
    // After one unmatched line, the following lines would pair with the wrong expectations, so the
    // group stops there.
    if (!matched) return;
  }
}

// The first line the helper writes is its ready event. It is compared only when the example opens
// with an expected line, and otherwise it is just consumed.
void runExample(const Example& example) {
  DemoHelper helper;
  auto ready = helper.next();
  ASSERT_TRUE(ready) << "no ready event";
  Bindings bindings;
  const auto& lines = example.lines;
  std::size_t i = 0;
  // The ready event, when the example shows it.
  if (!lines.empty() && lines[0].kind == ExampleLine::Expect) {
    EXPECT_EQ(matchExample(parseJson(lines[0].json), *ready, bindings), "") << "line " << lines[0].lineNumber;
    i = 1;
  }
  // An ASSERT inside sendRequest or expectGroup only returns from that function, so the loop
  // checks for fatal failures itself and stops reading.
  while (i < lines.size() && !testing::Test::HasFatalFailure()) {
    const ExampleLine& line = lines[i];
    auto shown = parseJson(line.json);
    ASSERT_FALSE(shown.HasParseError()) << "line " << line.lineNumber << " is not JSON";
    if (line.kind == ExampleLine::Send) {
      sendRequest(helper, line, bindings);
      ++i;
    } else if (line.kind == ExampleLine::Expect) {
      auto actual = helper.next();
      ASSERT_TRUE(actual) << "no line for line " << line.lineNumber;
      EXPECT_EQ(matchExample(shown, *actual, bindings), "")
          << "line " << line.lineNumber << "; the helper wrote " << toJson(*actual).substr(0, 600);
      ++i;
    } else {
      // Consecutive any-order lines form one group, and `i` moves past all of them.
      std::vector<const ExampleLine*> group;
      for (; i < lines.size() && lines[i].kind == ExampleLine::ExpectInAnyOrder; ++i) group.push_back(&lines[i]);
      expectGroup(helper, group, bindings);
    }
  }
}

TEST(ProtocolDocWire, EveryExampleRunsAsShown) {
  auto examples = readExamples(readFile(PROTOCOL_DOC_PATH));
  // Requiring at least ten examples catches a page whose markers were not recognised.
  ASSERT_GE(examples.size(), 10u) << "the examples were not found";
  for (const Example& example : examples) {
    SCOPED_TRACE("the example at docs/protocol.md:" + std::to_string(example.lineNumber));
    runExample(example);
  }
}

// Numbers compare by value (1 matches 1.0) and member order does not matter. Extra or missing
// members fail the match. One placeholder must bind equal values everywhere it appears, while
// different placeholders are independent. "…" as the last array entry allows more entries, but
// anywhere else it is a literal string.
TEST(ProtocolDocExamples, PlaceholdersStandForOneValueAndAnEllipsisForMoreEntries) {
  struct Case {
    const char* expected;
    const char* actual;
    const char* fault;  // where the match fails, or "" when it holds
  };
  const Case cases[] = {
      {R"({"a":1,"b":[1,2]})", R"({"b":[1,2],"a":1.0})", ""},
      {R"({"a":1})", R"({"a":1,"b":2})", "(the line): a member the example does not show: b"},
      {R"({"a":1,"b":2})", R"({"a":1})", "(the line): no member b"},
      {R"({"a":"<x>","b":"<x>"})", R"({"a":{"k":[1]},"b":{"k":[1]}})", ""},
      {R"({"a":"<x>","b":"<x>"})", R"({"a":1,"b":2})", "/b: <x> was 1 before, now 2"},
      {R"({"a":"<x>","b":"<y>"})", R"({"a":1,"b":2})", ""},
      {R"({"a":[1,"…"]})", R"({"a":[1,2,3]})", ""},
      {R"({"a":[1,"…"]})", R"({"a":[2,3]})", "/a/0: expected 1, got 2"},
      {R"({"a":[1,2,"…"]})", R"({"a":[1]})", "/a: expected 2 or more entries, got 1"},
      {R"({"a":[1,2]})", R"({"a":[1,2,3]})", "/a: expected 2 entries, got 3"},
      {R"({"a":"…"})", R"({"a":"x"})", "/a: expected \"…\", got \"x\""},
      {R"({"a":"x"})", R"({"a":1})", "/a: expected a string, got 1"},
      {R"({"a":true})", R"({"a":false})", "/a: expected true, got false"},
  };
  for (const Case& c : cases) {
    Bindings bindings;
    EXPECT_EQ(matchExample(parseJson(c.expected), parseJson(c.actual), bindings), c.fault)
        << c.expected << " against " << c.actual;
  }
  // Bound values are stored as JSON text, quotes included. Substitution replaces the quoted
  // "<snapshot>" with that text, and the unbound "<app>" stays unchanged.
  Bindings bound{{"snapshot", R"("ab12cd34")"}};
  EXPECT_EQ(withBindings(R"({"id":2,"cmd":"peek","args":{"snapshot":"<snapshot>","app":"<app>"}})", bound),
            R"({"id":2,"cmd":"peek","args":{"snapshot":"ab12cd34","app":"<app>"}})");
}

TEST(ProtocolDocExamples, AnExampleIsTheBlockAfterItsMarker) {
  // Only the fenced block right after the marker counts. The block before it and the line after
  // its closing fence are ignored. A line without a prefix continues the line above it, newline
  // included.
  const char* page =
      "Text\n"
      "```text\n> {\"id\":0}\n```\n"
      "<!-- example -->\n"
      "```text\n"
      "> {\"id\":1,\"cmd\":\"status\"}\n"
      "< {\"id\":1,\n"
      "    \"ok\":true}\n"
      "<~ {\"a\":1}\n"
      "```\n"
      "< {\"outside\":true}\n";
  auto examples = readExamples(page);
  ASSERT_EQ(examples.size(), 1u);
  EXPECT_EQ(examples[0].lineNumber, 5);
  ASSERT_EQ(examples[0].lines.size(), 3u);
  EXPECT_EQ(examples[0].lines[0].kind, ExampleLine::Send);
  EXPECT_EQ(examples[0].lines[1].kind, ExampleLine::Expect);
  EXPECT_EQ(examples[0].lines[1].json, "{\"id\":1,\n    \"ok\":true}");
  EXPECT_EQ(examples[0].lines[1].lineNumber, 8);
  EXPECT_EQ(examples[0].lines[2].kind, ExampleLine::ExpectInAnyOrder);
}

}  // namespace
}  // namespace orvel::test
