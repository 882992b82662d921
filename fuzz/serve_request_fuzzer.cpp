// Serve request lines: the input is what the desktop app writes to standard input, split into
// lines as the serve loop splits them. Each line goes through the request reader; a request then
// goes through the argument reader of the command it names, as the serve loop and the handler
// would read it (a key step's combination included), but no handler runs: they would act on the
// desktop. The reply the serve loop writes for the request (its id echoed, or the failure of an
// unknown command, which quotes the name) must always be JSON text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>

#include "act/act_args.h"
#include "act/deliver.h"
#include "apps/apps_args.h"
#include "fuzz_check.h"
#include "job/lines.h"
#include "job/request_args.h"
#include "observe/look_args.h"
#include "observe/peek_args.h"
#include "observe/screen_args.h"
#include "overlay/overlay_request.h"
#include "platform/sim/backend.h"
#include "service/request.h"

namespace orvel {
namespace {
namespace rj = rapidjson;

// Keeps the optimizer from dropping a result nobody reads.
template <typename T>
void keep(const T& value) {
  asm volatile("" : : "g"(&value) : "memory");
}

void readOverlay(const OverlayTexts& texts, const std::string& app) {
  keep(withAppName(texts.working, app));
  keep(withAppName(texts.usingText, app));
}

void readArguments(const Request& request) {
  const rj::Value& args = request.args;
  const std::string& cmd = request.cmd;
  if (cmd == "cancel") {
    keep(numberMember(args, "target"));
  } else if (cmd == "hold") {
    HoldArgs hold = readHoldArgs(args);
    if (hold.overlay) readOverlay(*hold.overlay, hold.app.value_or(""));
  } else if (cmd == "act") {
    ActArgs act = readActArgs(args);
    for (const Step& step : act.steps) {
      StepKeys keys;
      ErrorValue err;
      keep(readStepKeys(step, keys, err));
      keep(err);
    }
    if (act.overlay) readOverlay(*act.overlay, act.app.value_or(""));
  } else if (cmd == "look") {
    keep(readLookArgs(args));
  } else if (cmd == "peek") {
    PeekArgs peek = readPeekArgs(args);
    for (const PeekElement& element : peek.elements) {
      keep(element.number());
      rj::Value n = numberJson(element.asked);
      keep(n);
    }
    for (const PeekPoint& point : peek.points) keep(asDouble(point.x) + asDouble(point.y));
  } else if (cmd == "screen") {
    keep(readScreenArgs(args));
  } else if (cmd == "apps") {
    keep(readAppsArgs(args));
  }
  // "status" and "release" take no arguments.
}

// The reply lines the serve loop may write for the request, which must be writable whatever the
// request held: an empty success, and the failure for an unknown command.
void checkReplies(const Request& request) {
  rj::Document reply(rj::kObjectType);
  auto& a = reply.GetAllocator();
  reply.AddMember("id", rj::Value(request.id, a), a);
  reply.AddMember("ok", true, a);
  reply.AddMember("result", rj::Value(rj::kObjectType), a);
  rj::StringBuffer line;
  FUZZ_CHECK(formatLine(reply, line), "the success reply of a request cannot be written");

  std::string message = "unknown command " + request.cmd;
  rj::Document failure(rj::kObjectType);
  rj::Value error(rj::kObjectType);
  error.AddMember("code", "bad-request", a);
  error.AddMember("message", rj::Value(message.data(), static_cast<rj::SizeType>(message.size()), a), a);
  failure.AddMember("id", rj::Value(request.id, a), a);
  failure.AddMember("ok", false, a);
  failure.AddMember("error", error, a);
  rj::StringBuffer failureLine;
  FUZZ_CHECK(formatLine(failure, failureLine), "the failure for an unknown command cannot be written");
}

}  // namespace
}  // namespace orvel

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A key step's combination is looked up in the keyboard layout, which the platform answers.
  std::string error;
  auto desktop = orvel::sim::simPlatformFromScene("{}", error);
  FUZZ_CHECK(desktop != nullptr, "the empty scene does not load");
  orvel::installPlatform(std::move(desktop));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // Lines as getline gives them to the serve loop: each with its line break, the last without.
  while (!input.empty()) {
    std::size_t end = input.find('\n');
    std::size_t length = end == std::string_view::npos ? input.size() : end + 1;
    auto request = orvel::parseRequest(input.data(), length);
    input.remove_prefix(length);
    if (!request) continue;
    orvel::readArguments(*request);
    orvel::checkReplies(*request);
  }
  return 0;
}
