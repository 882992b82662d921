// window-text: the visible text of one window of a process, as one JSON line.
#include <cstdlib>

#include <rapidjson/document.h>

#include "platform/json_string.h"
#include "platform/system_facts.h"
#include "service/cli.h"
#include "service/tools/text_walk.h"
#include "service/tools/tool_values.h"

namespace orvel {
namespace rj = rapidjson;

namespace {

// Coordinates are read leniently: text that is not a number reads as 0.
double coordinateArgument(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

}  // namespace

int toolWindowText(const Arguments& args) {
  if (!systemFacts().axIsProcessTrusted()) return 3;
  std::optional<pid_t> pid = pidArgument(args[0]);
  Rect frame{coordinateArgument(args[1]), coordinateArgument(args[2]), coordinateArgument(args[3]),
             coordinateArgument(args[4])};
  // A pid beyond the range of process ids names no process: nothing is found, never a wrapped pid.
  WindowText found = pid ? windowText(*pid, frame) : WindowText{};

  rj::Document out(rj::kObjectType);
  auto& a = out.GetAllocator();
  // Every text here is a text value of the accessibility interface, made valid when it was read
  // (each invalid sequence became U+FFFD), so the record always prints.
  out.AddMember("title", stringValue(found.title, a), a);
  rj::Value url;
  if (found.url) url = stringValue(*found.url, a);
  out.AddMember("url", url, a);
  rj::Value texts(rj::kArrayType);
  texts.Reserve(static_cast<rj::SizeType>(found.texts.size()), a);
  for (const std::string& text : found.texts) texts.PushBack(stringValue(text, a), a);
  out.AddMember("texts", texts, a);
  out.AddMember("cut", found.cut ? 1 : 0, a);
  printJsonLine(out);
  return 0;
}

}  // namespace orvel
