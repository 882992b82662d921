// The helper program with a few extra commands that only tests need: a command that runs until it
// is stopped, one that reports its time budget, handlers that misbehave (fail oddly, throw, or
// return results that cannot be written, a look among them), one that keeps a window drawn and one
// that pastes, two that add work to the end of the process (writing what the desktop recorded, or a
// slow step), so that a test can see what is put back when the process ends, and one that shows the
// overlay as an act does.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>

#include "input/paste.h"
#include "input/sky.h"
#include "job/end_process.h"
#include "job/end_signals.h"
#include "observe/look_command.h"
#include "platform/process_state.h"
#include "platform/sim/control_channel.h"
#include "platform/sim/posted_json.h"
#include "platform/desktop_choice.h"
#include "service/cli.h"
#include "job/job.h"
#include "job/lines.h"
#include "overlay/overlay.h"
#include "platform/workspace.h"
#include "service/serve.h"
#include "service/std_descriptors.h"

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

// Shows the overlay as an act does (args: overlay, app as a pid, window), announces with a step
// event that it runs, and once it is stopped ends the overlay as an interrupted act does.
Result actOverlay(const rj::Value& args, ErrorValue& err) {
  auto overlay = args.FindMember("overlay");
  auto pid = args.FindMember("app");
  auto window = args.FindMember("window");
  std::optional<orvel::RunningApp> app;
  if (pid != args.MemberEnd() && pid->value.IsInt()) app = orvel::workspace().runningApplication(pid->value.GetInt());
  std::optional<orvel::OverlayTexts> texts;
  if (overlay != args.MemberEnd() && overlay->value.IsObject()) texts = orvel::readOverlayTexts(overlay->value);
  orvel::overlayBegin(texts, app,
                      window != args.MemberEnd() && window->value.IsUint() ? window->value.GetUint() : 0);
  Result result = untilStopped(args, err);
  orvel::overlayEnd(true);
  return result;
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

Result throwsError(const rj::Value&, ErrorValue&) { throw std::runtime_error("test failure"); }

Result throwsBadAlloc(const rj::Value&, ErrorValue&) { throw std::bad_alloc(); }

// Reads args.n as an integer without checking its kind: a string there trips RapidJSON's check.
Result readsIntUnchecked(const rj::Value& args, ErrorValue&) {
  rj::Document result(rj::kObjectType);
  result.AddMember("n", args["n"].GetInt(), result.GetAllocator());
  return result;
}

// A result holding a number JSON cannot express, as an app may report one.
Result nanResult(const rj::Value&, ErrorValue&) {
  rj::Document result(rj::kObjectType);
  result.AddMember("width", std::numeric_limits<double>::quiet_NaN(), result.GetAllocator());
  return result;
}

// A result holding a string that is not UTF-8.
Result badTextResult(const rj::Value&, ErrorValue&) {
  rj::Document result(rj::kObjectType);
  result.AddMember("title", rj::Value("\xff\xfe", result.GetAllocator()), result.GetAllocator());
  return result;
}

// The real look, whose result then holds a number JSON cannot express: a look whose reply cannot
// be written.
Result unwritableLook(const rj::Value& args, ErrorValue& err) {
  Result result = orvel::cmdLook(args, err);
  if (result) result->AddMember("width", std::numeric_limits<double>::quiet_NaN(), result->GetAllocator());
  return result;
}

// An event that cannot be written, then an ordinary result.
Result nanEvent(const rj::Value&, ErrorValue&) {
  rj::Document event(rj::kObjectType);
  event.AddMember("event", "test", event.GetAllocator());
  event.AddMember("value", std::numeric_limits<double>::infinity(), event.GetAllocator());
  orvel::writeLine(event);
  return rj::Document(rj::kObjectType);
}
// Writes what the desktop recorded, its pasteboard, where the pointer is and the whole desktop (a
// dump) to standard error as the process ends:
// registered before the first window is pinned, so it runs after the release (the latest
// registration runs first), and after the wait for a paste or an act that puts things back
// (which comes before all such work).
void reportRecordAtEnd() {
  auto* sim = dynamic_cast<orvel::sim::SimPlatform*>(&orvel::platform());
  if (!sim) return;
  std::string record = orvel::sim::eventsReply(*sim, false) + "\n" +
                       orvel::sim::controlCommand(*sim, R"({"cmd":"pasteboard"})") + "\n" +
                       orvel::sim::controlCommand(*sim, R"({"cmd":"pointer"})") + "\n" +
                       orvel::sim::controlCommand(*sim, R"({"cmd":"dump"})") + "\n";
  std::fputs(record.c_str(), stderr);
}

void reportRecordOnce() {
  static std::once_flag reporting;
  std::call_once(reporting, [] { orvel::runAtProcessEnd(reportRecordAtEnd); });
}

// Makes the end of the process write the record (above); answers {}.
Result recordAtEnd(const rj::Value&, ErrorValue&) {
  reportRecordOnce();
  return rj::Document(rj::kObjectType);
}

// Process-end work that takes a while, announced on standard error as it begins and ends, so that
// a test can send a second signal while it runs.
void slowEnd() {
  std::fputs("slow end work begins\n", stderr);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  std::fputs("slow end work ends\n", stderr);
}

Result slowEndAtEnd(const rj::Value&, ErrorValue&) {
  static std::once_flag registered;
  std::call_once(registered, [] { orvel::runAtProcessEnd(slowEnd); });
  return rj::Document(rj::kObjectType);
}

// args: pid, text; pastes the text into the application with posted keys and answers {"menu":
// pasteText's answer}.
Result paste(const rj::Value& args, ErrorValue& err) {
  auto pid = args.FindMember("pid");
  auto text = args.FindMember("text");
  if (pid == args.MemberEnd() || !pid->value.IsInt() || text == args.MemberEnd() || !text->value.IsString()) {
    err = orvel::uiFail("bad-request", "pid and text please");
    return std::nullopt;
  }
  rj::Document result(rj::kObjectType);
  result.AddMember("menu", orvel::pasteText({pid->value.GetInt(), false}, text->value.GetString(), false),
                   result.GetAllocator());
  return result;
}

// args: window (number), bounds ([x, y, width, height]); answers {"answer": skyKeepVisible's answer}.
Result keepVisible(const rj::Value& args, ErrorValue& err) {
  reportRecordOnce();
  auto window = args.FindMember("window");
  auto bounds = args.FindMember("bounds");
  if (window == args.MemberEnd() || !window->value.IsUint() || bounds == args.MemberEnd() ||
      !bounds->value.IsArray() || bounds->value.Size() != 4) {
    err = orvel::uiFail("bad-request", "window and bounds please");
    return std::nullopt;
  }
  const rj::Value& b = bounds->value;
  orvel::Rect rect{b[0].GetDouble(), b[1].GetDouble(), b[2].GetDouble(), b[3].GetDouble()};
  rj::Document result(rj::kObjectType);
  result.AddMember("answer", orvel::skyKeepVisible(window->value.GetUint(), rect), result.GetAllocator());
  return result;
}
}  // namespace

int main(int argc, char** argv) {
  if (!orvel::reserveStandardDescriptors()) return 1;
  orvel::endOnSignals();
  if (!orvel::installDesktopFromEnvironment("serve-test-helper")) return 1;
  orvel::installProcessState(std::make_unique<orvel::ProcessState>());
  if (argc == 2 && std::strcmp(argv[1], "serve") == 0) {
    static const orvel::HandlerTable extra{
        {"test-until-stopped", untilStopped}, {"test-seconds-left", secondsLeft}, {"test-sleep", sleepFor},
        {"test-step", stepEvent},             {"test-nothing", nothing},          {"test-bare-error", bareError},
        {"test-step-error", stepError},       {"test-throw", throwsError},        {"test-bad-alloc", throwsBadAlloc},
        {"test-int-unchecked", readsIntUnchecked}, {"test-nan", nanResult},     {"test-bad-text", badTextResult},
        {"test-nan-event", nanEvent},     {"test-keep-visible", keepVisible},
        {"test-act-overlay", actOverlay},     {"test-look-unwritable", unwritableLook},
        {"test-record-at-end", recordAtEnd}, {"test-slow-end", slowEndAtEnd}, {"test-paste", paste},
    };
    orvel::serveCommand(&extra);
  }
  orvel::endProcess(orvel::runCommandLine(argc, argv));
}
