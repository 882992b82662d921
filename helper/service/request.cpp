#include "service/request.h"

#include <cmath>

#include "platform/text.h"

namespace orvel {
namespace rj = rapidjson;

bool nestedDeeperThan(const char* text, std::size_t length, int limit) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < length; ++i) {
    char c = text[i];
    if (inString) {
      if (c == '\\') ++i;  // the escaped character cannot end the string
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

std::unique_ptr<Request> parseRequest(const char* line, std::size_t length) {
  if (nestedDeeperThan(line, length, kMaxRequestNesting)) return nullptr;
  rj::Document json;
  // A line that is not valid UTF-8 is not JSON text and is dropped like any other non-request.
  // Escapes can still produce a lone low surrogate ("\udc00"), which the parser accepts; the
  // command name is cleaned below, and the reply writer refuses any other such string.
  json.Parse<rj::kParseIterativeFlag | rj::kParseValidateEncodingFlag>(line, length);
  if (json.HasParseError() || !json.IsObject()) return nullptr;
  auto id = json.FindMember("id");
  auto cmd = json.FindMember("cmd");
  if (id == json.MemberEnd() || !id->value.IsNumber()) return nullptr;
  // RapidJSON reads a number beyond the largest double, or at its very edge
  // (1.7976931348623158e308), as infinity without an error. No reply could echo such an id.
  if (!std::isfinite(id->value.GetDouble())) return nullptr;
  if (cmd == json.MemberEnd() || !cmd->value.IsString()) return nullptr;

  auto request = std::make_unique<Request>();
  request->id.CopyFrom(id->value, request->id.GetAllocator());
  request->cmd = validUtf8(std::string_view(cmd->value.GetString(), cmd->value.GetStringLength()));
  request->args.SetObject();
  auto args = json.FindMember("args");
  if (args != json.MemberEnd() && args->value.IsObject()) {
    request->args.CopyFrom(args->value, request->args.GetAllocator());
  }
  auto timeout = json.FindMember("timeoutMs");
  if (timeout != json.MemberEnd() && timeout->value.IsNumber()) request->timeoutMs = timeout->value.GetDouble();
  return request;
}

}  // namespace orvel
