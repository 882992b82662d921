// The examples of a Markdown page that show a conversation with the helper in serve mode, and the
// matching of what they show against what the helper writes. docs/protocol.md explains the form:
//
//   <!-- example -->
//   ```text
//   > {"id":1,"cmd":"look","args":{"app":"TextEdit"}}      a line sent
//   < {"id":1,"ok":true,"result":{"snapshot":"<snapshot>",   a line the helper writes, in this order,
//       ...}}                                                   continued on the lines below it
//   <~ {...}                                                a line of a group that comes in any order
//   ```
//
// In an expected line, a string "<name>" matches any value and names it: the same name elsewhere
// must be the same value, and a request that shows it sends that value. An array whose last entry
// is "…" matches any array that begins with the entries before it. Everything else must be equal:
// objects have exactly the members shown, numbers equal in value.
//
// Thread: any; pure functions. Blocking: never.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <rapidjson/document.h>

namespace orvel::test {

struct ExampleLine {
  enum Kind { Send, Expect, ExpectInAnyOrder };
  Kind kind;
  std::string json;  // the text shown, its continuation lines joined
  int lineNumber;    // in the page, 1-based
};

struct Example {
  int lineNumber;  // of its marker
  std::vector<ExampleLine> lines;
};

// The examples of the page, each a fenced block right after a line "<!-- example -->".
std::vector<Example> readExamples(const std::string& markdown);

// The values that placeholders stood for, as JSON text, by name.
using Bindings = std::map<std::string, std::string>;

// Empty when `actual` is what `expected` shows (binding the placeholders it meets), else where the
// two first differ: a JSON pointer into the line and what differs there.
std::string matchExample(const rapidjson::Value& expected, const rapidjson::Value& actual, Bindings& bindings);

// The request with each placeholder replaced by the value bound to its name (a placeholder with no
// value bound stays as it is).
std::string withBindings(const std::string& request, const Bindings& bindings);

}  // namespace orvel::test
