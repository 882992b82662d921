// The helper program with a few extra commands that only tests need: a command that runs until it
// is stopped, one that reports its time budget, and handlers that misbehave.
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/sim/backend.h"
#include "service/cli.h"
#include "service/output.h"
#include "service/serve.h"

namespace {
namespace rj = rapidjson;
using orvel::ErrorValue;
using orvel::Result;

// Announces with a step event that it runs, so that a test can cancel it while it runs.
Result untilStopped(const rj::Value&, ErrorValue& err) {
  orvel::emitStep(1, "running");
  for (;;) {
    if (auto word = orvel::jobInterrupt()) {
      err = orvel::uiFail(*word, "stopped while testing");
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

Result secondsLeft(const rj::Value&, ErrorValue&) {
  rj::Document result(rj::kObjectType);
  result.AddMember("secondsLeft", orvel::jobSecondsLeft(), result.GetAllocator());
  return result;
}

Result sleepFor(const rj::Value& args, ErrorValue&) {
  auto ms = args.FindMember("ms");
  if (ms != args.MemberEnd() && ms->value.IsNumber()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms->value.GetInt64()));
  }
  return rj::Document(rj::kObjectType);
}

Result stepEvent(const rj::Value&, ErrorValue&) {
  orvel::emitStep(1, "ax");
  return rj::Document(rj::kObjectType);
}

Result nothing(const rj::Value&, ErrorValue&) { return std::nullopt; }

Result bareError(const rj::Value&, ErrorValue& err) {
  err.set = true;
  return std::nullopt;
}

Result stepError(const rj::Value&, ErrorValue& err) {
  err = orvel::uiFail("element-stale", "gone", 3);
  return std::nullopt;
}
}  // namespace

int main(int argc, char** argv) {
  if (!orvel::sim::installDesktopFromEnvironment("serve-test-helper")) return 1;
  if (argc == 2 && std::strcmp(argv[1], "serve") == 0) {
    static const orvel::HandlerTable extra{
        {"test-until-stopped", untilStopped}, {"test-seconds-left", secondsLeft}, {"test-sleep", sleepFor},
        {"test-step", stepEvent},             {"test-nothing", nothing},          {"test-bare-error", bareError},
        {"test-step-error", stepError},
    };
    orvel::serveCommand(&extra);
  }
  return orvel::runCommandLine(argc, argv);
}
