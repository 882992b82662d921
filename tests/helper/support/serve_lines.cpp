/*
 * Checks the helper's serve-mode output line by line against a JSON schema and pairs each reply
 * with a request the test sent. sent and inputClosed split the bytes written to the helper into
 * lines and queue each parsed request's id and command in waiting_. received routes each output
 * line: the first must be the ready event, lines with an "event" member go to event, and the rest
 * go to reply, which removes the request it answers. An empty string means the line passed; any
 * other text says why it did not.
 */
#include "support/serve_lines.h"

#include <cmath>
#include <cstdint>
#include <optional>

#include <rapidjson/document.h>

#include "service/request.h"

namespace orvel::test {
namespace rj = rapidjson;

namespace {

bool isTestCommand(const std::string& command) { return command.rfind("test-", 0) == 0; }

// The id a step event carries for a request's id: its integer part.
std::optional<std::int64_t> eventId(double id) {
  double whole = std::trunc(id);
  // Converting a double outside the int64 range, or NaN, is undefined; NaN fails both comparisons
  // and returns nullopt. 3.7 gives 3.
  if (!(whole >= -9.2e18 && whole <= 9.2e18)) return std::nullopt;
  return static_cast<std::int64_t>(whole);
}

}  // namespace

std::string ServeLineCheck::replyDefinition(const std::string& command) const {
  const rj::Value& requests = schema_.document()["definitions"]["request"];
  // HasMember reads only up to a NUL, so "look\0x" would find "look"; such a name is kept from
  // taking that reply definition.
  if (command != "any" && requests.HasMember(command.c_str()) && command.find('\0') == std::string::npos) {
    return "#/definitions/reply/" + command;
  }
  return isTestCommand(command) ? "#/definitions/reply/any" : "#/definitions/reply/unknown";
}

// Bytes may split a line anywhere: sending `{...}\n{"id` handles the first line and keeps `{"id`
// for the next call.
void ServeLineCheck::sent(std::string_view bytes) {
  unfinished_.append(bytes);
  std::size_t from = 0;
  for (std::size_t end; (end = unfinished_.find('\n', from)) != std::string::npos; from = end + 1) {
    request(std::string_view(unfinished_).substr(from, end - from));
  }
  unfinished_.erase(0, from);
}

void ServeLineCheck::inputClosed() {
  // A last line without a line break is still a request, since it is read at the end of input.
  if (!unfinished_.empty()) request(unfinished_);
  unfinished_.clear();
}

void ServeLineCheck::request(std::string_view line) {
  // Only lines that parseRequest accepts are queued, so a reply to any other line finds no waiting
  // request.
  if (auto parsed = parseRequest(line.data(), line.size())) waiting_.push_back({parsed->id.GetDouble(), parsed->cmd});
}

std::string ServeLineCheck::received(std::string_view text) {
  rj::Document line;
  // The validate-encoding flag makes invalid UTF-8 a parse error.
  line.Parse<rj::kParseValidateEncodingFlag>(text.data(), text.size());
  if (line.HasParseError() || !line.IsObject()) return "not a JSON object in UTF-8";
  if (first_) {
    first_ = false;
    std::string fault = schema_.check(line, "#/definitions/event/ready");
    return fault.empty() ? "" : "the first line is not the ready event: " + fault;
  }
  return line.HasMember("event") ? event(line) : reply(line);
}

std::string ServeLineCheck::event(const rj::Document& line) {
  const rj::Value& name = line["event"];
  std::string kind = name.IsString() ? std::string(name.GetString(), name.GetStringLength()) : "";
  if (kind == "user-stop") return schema_.check(line, "#/definitions/event/user-stop");
  if (kind == "ready") return "a second ready event";
  if (kind != "step") {
    std::string fault = schema_.check(line, "#");
    return fault.empty() ? "" : "an event the protocol does not name: " + fault;
  }
  // A step event belongs to the act that runs: one whose reply has not come yet.
  const Waiting* owner = nullptr;
  auto id = line.FindMember("id");
  if (id != line.MemberEnd() && id->value.IsInt64()) {
    for (const Waiting& waiting : waiting_) {
      if ((waiting.command == "act" || isTestCommand(waiting.command)) && eventId(waiting.id) == id->value.GetInt64()) {
        owner = &waiting;
        break;
      }
    }
  }
  if (owner && isTestCommand(owner->command)) return schema_.check(line, "#/definitions/event/any");
  std::string fault = schema_.check(line, "#/definitions/event/step");
  // A step event with no owner that also breaks the schema reports the schema fault.
  if (!fault.empty() || owner) return fault;
  return "a step event of no act waiting for its reply";
}

// Ids are compared exactly as doubles. Among waiting requests with this id, the first whose reply
// definition accepts the line is removed; if none does, the first is removed and its fault is
// reported.
std::string ServeLineCheck::reply(const rj::Document& line) {
  auto id = line.FindMember("id");
  if (id == line.MemberEnd() || !id->value.IsNumber()) {
    std::string fault = schema_.check(line, "#/definitions/reply/any");
    return fault.empty() ? "a reply without a numeric id" : fault;
  }
  std::string first;
  std::size_t firstAt = waiting_.size();
  for (std::size_t i = 0; i < waiting_.size(); ++i) {
    if (waiting_[i].id != id->value.GetDouble()) continue;
    std::string definition = replyDefinition(waiting_[i].command);
    std::string fault = schema_.check(line, definition);
    if (fault.empty()) {
      waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(i));
      return "";
    }
    if (firstAt == waiting_.size()) {
      firstAt = i;
      first = "a reply to " + waiting_[i].command + " (" + definition + "): " + fault;
    }
  }
  if (firstAt == waiting_.size()) return "a reply to no request waiting for one";
  // Counted as that request's reply, so that the next line is checked on its own.
  waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(firstAt));
  return first;
}

}  // namespace orvel::test
