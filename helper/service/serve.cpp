#include "service/serve.h"

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <thread>

#include "act/act_command.h"
#include "apps/apps_command.h"
#include "build_settings.h"
#include "job/after_reply.h"
#include "job/end_process.h"
#include "job/job.h"
#include "job/lines.h"
#include "job/request_args.h"
#include "observe/look_command.h"
#include "observe/peek_command.h"
#include "observe/screen_command.h"
#include "overlay/overlay.h"
#include "platform/accessibility.h"
#include "platform/run_loop.h"
#include "platform/toolkit.h"
#include "service/job_control.h"
#include "service/ready.h"
#include "service/request.h"
#include "service/serial_queue.h"
#include "service/status.h"

namespace orvel {
namespace rj = rapidjson;

const HandlerTable& handlerTable() {
  static const HandlerTable* table = new HandlerTable{
      {"status", cmdStatus},
      {"act", cmdAct},
      {"apps", cmdApps},
      {"look", cmdLook},
      {"peek", cmdPeek},
      {"screen", cmdScreen},
  };
  return *table;
}

namespace {

void writeFailure(const rj::Value& id, const ErrorValue& err) {
  auto reply = [&id](const std::string& code, const std::string& message, int step) {
    rj::Document doc(rj::kObjectType);
    auto& a = doc.GetAllocator();
    rj::Value error(rj::kObjectType);
    error.AddMember("code", rj::Value(code.data(), static_cast<rj::SizeType>(code.size()), a), a);
    error.AddMember("message", rj::Value(message.data(), static_cast<rj::SizeType>(message.size()), a), a);
    if (step > 0) error.AddMember("step", step, a);
    doc.AddMember("id", rj::Value(id, a), a);
    doc.AddMember("ok", false, a);
    doc.AddMember("error", error, a);
    return doc;
  };
  std::string code = err.code.empty() ? "internal" : err.code;
  std::string message = err.message.empty() ? code : err.message;
  // An error text that is not valid UTF-8 cannot be written; the request still gets its answer.
  if (!writeLine(reply(code, message, err.step))) writeLine(reply("internal", "the error could not be written", 0));
}

// True when the success reply went out; false when the failure was written instead.
bool writeSuccess(const rj::Value& id, rj::Value& result, rj::Document::AllocatorType& a) {
  rj::Value reply(rj::kObjectType);
  reply.AddMember("id", rj::Value(id, a), a);
  reply.AddMember("ok", true, a);
  reply.AddMember("result", result, a);
  // A non-finite number or a string that is not UTF-8 in the result: never silence for a request.
  if (writeLine(reply)) return true;
  writeFailure(id, uiFail("internal", "the result could not be written"));
  return false;
}

void writeEmptySuccess(const rj::Value& id) {
  rj::Document doc;
  rj::Value empty(rj::kObjectType);
  writeSuccess(id, empty, doc.GetAllocator());
}

// The one place an exception may arrive from: a handler (an allocation failure, a RapidJSON
// check). It ends that command with "internal"; serving goes on.
Result callHandler(const Handler& handler, const rj::Value& args, ErrorValue& err) {
  try {
    return handler(args, err);
  } catch (const std::exception& e) {
    err = uiFail("internal", std::string("the command failed: ") + e.what());
  } catch (...) {
    err = uiFail("internal", "the command failed");
  }
  return std::nullopt;
}

void readLoop(SerialQueue& work, const HandlerTable& table) {
  char* line = nullptr;
  std::size_t capacity = 0;
  ssize_t length;
  while ((length = getline(&line, &capacity, stdin)) >= 0) {
    std::shared_ptr<Request> request = parseRequest(line, static_cast<std::size_t>(length));
    if (!request) continue;
    const rj::Value& args = request->args;
    if (request->cmd == "cancel") {
      if (auto target = numberMember(args, "target")) cancelJob(*target);
      writeEmptySuccess(request->id);
    } else if (request->cmd == "hold") {
      overlayHold(args);
      writeEmptySuccess(request->id);
    } else if (request->cmd == "release") {
      overlayRelease();
      writeEmptySuccess(request->id);
    } else {
      work.async([request, &table] {
        runCommand(request->id, request->cmd, request->args, request->timeoutMs, table);
      });
    }
  }
  std::free(line);
  // Commands already queued still run and reply before the process ends.
  work.async([] { endProcess(0); });
}

}  // namespace

void runCommand(const rj::Value& id, const std::string& cmd, const rj::Value& args, double timeoutMs,
                const HandlerTable& table) {
  double budget = std::min(120000.0, std::max(100.0, timeoutMs)) / 1000.0;
  double exactId = id.GetDouble();
  beginJob(exactId, budget);
  // What the command leaves for after its reply (a look's snapshot) happens only once the
  // success reply is out; a failure, or a result that cannot be written, drops it.
  ReplyWait reply;
  ErrorValue err;
  Result result;
  auto handler = table.find(cmd);
  if (handler == table.end()) {
    err = uiFail("bad-request", "unknown command " + cmd);
  } else if (auto word = jobInterrupt()) {
    err = uiFail(*word, "stopped before it started");
  } else {
    result = callHandler(handler->second, args, err);
  }
  if (result) {
    if (writeSuccess(id, *result, result->GetAllocator())) reply.answered();
  } else {
    if (!err.set) err = uiFail("internal", "the command returned nothing");
    writeFailure(id, err);
  }
  endJob(exactId);
}

void serveCommand(const HandlerTable* extra) {
  signal(SIGPIPE, SIG_IGN);
  toolkit().appCreateShared();
  overlayInstall();  // the overlay lives on this thread, whose loop runs below
  ElementRef systemWide = accessibility().axCreateSystemWide();
  accessibility().axSetMessagingTimeout(systemWide, 0.5f);
  systemWide = ElementRef();
  emitReady();

  const HandlerTable* table = &handlerTable();
  if (extra) {
    auto* merged = new HandlerTable(handlerTable());  // lives for the process
    for (const auto& [name, handler] : *extra) (*merged)[name] = handler;
    table = merged;
  }
  auto* work = new SerialQueue(std::string(kOwnBundlePrefix) + "helper.work");  // lives for the process
  std::thread([work, table] { readLoop(*work, *table); }).detach();

  toolkit().appSetAccessoryPolicy();
  RunLoop::current()->runForever();
}

}  // namespace orvel
