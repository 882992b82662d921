/*
 * Reads the marked example blocks of a Markdown page into lines to send and lines to expect, and
 * compares a JSON value against an expected line in which quoted placeholders stand for values.
 * matchExample walks the expected and actual values together and records each placeholder's first
 * value, as JSON text, in the caller's Bindings; withBindings puts those values into a later
 * request. A test therefore alternates matching replies and filling in requests with one Bindings
 * map. Matching stops at the first difference and names its path.
 */
#include "support/doc_examples.h"

#include <regex>
#include <sstream>

#include "support/json.h"

namespace orvel::test {
namespace rj = rapidjson;

namespace {

constexpr const char* kMarker = "<!-- example -->";
constexpr const char* kMore = "\xE2\x80\xA6";  // "…"

// Strips spaces, tabs and carriage returns, so an indented fence or a line ending in "\r\n" still
// counts; an all-blank line gives "".
std::string trimmed(const std::string& text) {
  auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// The name of a placeholder "<name>", or "" for any other value.
std::string placeholder(const rj::Value& value) {
  // regex_match needs the whole string to be the placeholder: "<id>" is one, but "x <id>" and "<a
  // b>" are not.
  static const std::regex kForm("<([A-Za-z0-9_-]+)>");
  if (!value.IsString()) return "";
  std::string text(value.GetString(), value.GetStringLength());
  std::smatch match;
  return std::regex_match(text, match, kForm) ? match[1].str() : "";
}

bool isMore(const rj::Value& value) { return value.IsString() && std::string(value.GetString()) == kMore; }

std::string kindOf(const rj::Value& value) {
  // Indexed by rapidjson's Type, whose order null, false, true, object, array, string, number this
  // table follows.
  static const char* kNames[] = {"null", "false", "true", "an object", "an array", "a string", "a number"};
  return kNames[value.GetType()];
}

std::string differs(const std::string& at, const std::string& what) { return (at.empty() ? "(the line)" : at) + ": " + what; }

// `at` grows by "/key" or "/index" at each level, for example "/result/items/0". Bound values are
// compared as serialized text, so an object with its members in another order is a different
// value.
std::string match(const rj::Value& expected, const rj::Value& actual, Bindings& bindings, const std::string& at) {
  if (std::string name = placeholder(expected); !name.empty()) {
    auto bound = bindings.find(name);
    if (bound == bindings.end()) {
      bindings[name] = toJson(actual);
      return "";
    }
    if (bound->second == toJson(actual)) return "";
    return differs(at, "<" + name + "> was " + bound->second + " before, now " + toJson(actual));
  }
  // Numbers are compared by value before the type check, so 1 matches 1.0.
  if (expected.IsNumber() && actual.IsNumber()) {
    if (expected.GetDouble() == actual.GetDouble()) return "";
    return differs(at, "expected " + toJson(expected) + ", got " + toJson(actual));
  }
  // rapidjson types true and false separately, so an expected true against false ends here.
  if (expected.GetType() != actual.GetType()) {
    return differs(at, "expected " + kindOf(expected) + ", got " + toJson(actual).substr(0, 200));
  }
  // Each shown member must exist and match, and then any member the example does not show is a
  // difference; the order of members does not matter.
  if (expected.IsObject()) {
    for (const auto& member : expected.GetObject()) {
      std::string key(member.name.GetString(), member.name.GetStringLength());
      auto found = actual.FindMember(member.name);
      if (found == actual.MemberEnd()) return differs(at, "no member " + key);
      if (auto fault = match(member.value, found->value, bindings, at + "/" + key); !fault.empty()) return fault;
    }
    for (const auto& member : actual.GetObject()) {
      if (!expected.HasMember(member.name)) {
        return differs(at, std::string("a member the example does not show: ") + member.name.GetString());
      }
    }
    return "";
  }
  if (expected.IsArray()) {
    // A trailing "…" makes the rest a prefix: ["a","…"] gives shown = 1 and accepts ["a"] and
    // ["a","b"], but not [].
    rj::SizeType shown = expected.Size();
    bool more = shown > 0 && isMore(expected[shown - 1]);
    if (more) --shown;
    if (more ? actual.Size() < shown : actual.Size() != shown) {
      return differs(at, "expected " + std::to_string(shown) + (more ? " or more" : "") + " entries, got " +
                             std::to_string(actual.Size()));
    }
    for (rj::SizeType i = 0; i < shown; ++i) {
      if (auto fault = match(expected[i], actual[i], bindings, at + "/" + std::to_string(i)); !fault.empty()) return fault;
    }
    return "";
  }
  // Strings and null are left, compared by rapidjson equality.
  if (expected == actual) return "";
  return differs(at, "expected " + toJson(expected) + ", got " + toJson(actual).substr(0, 200));
}

// Only values are replaced, never object keys. The bound text is parsed with the request's
// allocator so that the copied value lives in the request document.
void substitute(rj::Value& value, const Bindings& bindings, rj::Document::AllocatorType& allocator) {
  if (std::string name = placeholder(value); !name.empty()) {
    if (auto bound = bindings.find(name); bound != bindings.end()) {
      rj::Document parsed(&allocator);
      parsed.Parse(bound->second.c_str());
      value.CopyFrom(parsed, allocator);
    }
  } else if (value.IsObject()) {
    for (auto& member : value.GetObject()) substitute(member.value, bindings, allocator);
  } else if (value.IsArray()) {
    for (auto& entry : value.GetArray()) substitute(entry, bindings, allocator);
  }
}

}  // namespace

// `open` points into `examples`; that stays valid because nothing is pushed while a block is open.
// Inside a block, "> ", "<~ " and "< " begin lines, any other line continues the last one, lines
// before the first are dropped, and a fence ends the block. An example's lineNumber is number - 1,
// the marker line.
std::vector<Example> readExamples(const std::string& markdown) {
  std::vector<Example> examples;
  std::istringstream lines(markdown);
  std::string line;
  int number = 0;
  bool marked = false;  // the line before was the marker
  Example* open = nullptr;  // the example whose block is being read
  while (std::getline(lines, line)) {
    ++number;
    if (open) {
      if (trimmed(line).rfind("```", 0) == 0) {
        open = nullptr;
      } else if (line.rfind("> ", 0) == 0) {
        open->lines.push_back({ExampleLine::Send, line.substr(2), number});
      } else if (line.rfind("<~ ", 0) == 0) {
        open->lines.push_back({ExampleLine::ExpectInAnyOrder, line.substr(3), number});
      } else if (line.rfind("< ", 0) == 0) {
        open->lines.push_back({ExampleLine::Expect, line.substr(2), number});
      } else if (!open->lines.empty()) {
        open->lines.back().json += "\n" + line;
      }
      continue;
    }
    if (marked && trimmed(line).rfind("```", 0) == 0) {
      examples.push_back({number - 1, {}});
      open = &examples.back();
    }
    marked = trimmed(line) == kMarker;
  }
  return examples;
}

std::string matchExample(const rj::Value& expected, const rj::Value& actual, Bindings& bindings) {
  return match(expected, actual, bindings, "");
}

std::string withBindings(const std::string& request, const Bindings& bindings) {
  rj::Document json;
  json.Parse(request.c_str());
  // A request that is not JSON is sent as written; any other comes back as compact JSON.
  if (json.HasParseError()) return request;
  substitute(json, bindings, json.GetAllocator());
  return toJson(json);
}

}  // namespace orvel::test
