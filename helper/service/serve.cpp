#include "service/serve.h"

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "apps/apps_command.h"
#include "build_settings.h"
#include "overlay/overlay.h"
#include "platform/accessibility.h"
#include "platform/clocks.h"
#include "platform/run_loop.h"
#include "platform/toolkit.h"
#include "service/output.h"
#include "service/serial_queue.h"
#include "service/status.h"

namespace orvel {
namespace rj = rapidjson;

const HandlerTable& handlerTable() {
  static const HandlerTable* table = new HandlerTable{
      {"status", cmdStatus},
      {"apps", cmdApps},
  };
  return *table;
}

namespace {

void writeSuccess(const rj::Value& id, rj::Value& result, rj::Document::AllocatorType& a) {
  rj::Value reply(rj::kObjectType);
  reply.AddMember("id", rj::Value(id, a), a);
  reply.AddMember("ok", true, a);
  reply.AddMember("result", result, a);
  writeLine(reply);
}

void writeFailure(const rj::Value& id, const ErrorValue& err) {
  rj::Document reply(rj::kObjectType);
  auto& a = reply.GetAllocator();
  std::string code = err.code.empty() ? "internal" : err.code;
  std::string message = err.message.empty() ? code : err.message;
  rj::Value error(rj::kObjectType);
  error.AddMember("code", rj::Value(code.c_str(), a), a);
  error.AddMember("message", rj::Value(message.c_str(), a), a);
  if (err.step > 0) error.AddMember("step", err.step, a);
  reply.AddMember("id", rj::Value(id, a), a);
  reply.AddMember("ok", false, a);
  reply.AddMember("error", error, a);
  writeLine(reply);
}

void writeEmptySuccess(const rj::Value& id) {
  rj::Document doc;
  rj::Value empty(rj::kObjectType);
  writeSuccess(id, empty, doc.GetAllocator());
}

struct Job {
  rj::Document id;  // the request's id, echoed unchanged
  std::string cmd;
  rj::Document args;
  double timeoutMs = 15000;
};

void handleLine(const Job& job, const HandlerTable& table) {
  double budget = std::min(120000.0, std::max(100.0, job.timeoutMs)) / 1000.0;
  double exactId = job.id.GetDouble();
  beginJob(exactId, clocks().absoluteTime() + budget);
  ErrorValue err;
  Result result;
  auto handler = table.find(job.cmd);
  if (handler == table.end()) {
    err = uiFail("bad-request", "unknown command " + job.cmd);
  } else if (auto word = jobInterrupt()) {
    err = uiFail(*word, "stopped before it started");
  } else {
    result = handler->second(job.args, err);
  }
  if (result) {
    writeSuccess(job.id, *result, result->GetAllocator());
  } else {
    if (!err.set) err = uiFail("internal", "the command returned nothing");
    writeFailure(job.id, err);
  }
  endJob(exactId);
}

void readLoop(SerialQueue& work, const HandlerTable& table) {
  char* line = nullptr;
  std::size_t capacity = 0;
  ssize_t length;
  while ((length = getline(&line, &capacity, stdin)) >= 0) {
    rj::Document request;
    request.Parse(line, static_cast<std::size_t>(length));
    if (request.HasParseError() || !request.IsObject()) continue;
    auto id = request.FindMember("id");
    auto cmd = request.FindMember("cmd");
    if (id == request.MemberEnd() || !id->value.IsNumber()) continue;
    if (cmd == request.MemberEnd() || !cmd->value.IsString()) continue;
    std::string name = cmd->value.GetString();
    rj::Document args(rj::kObjectType);
    auto argsMember = request.FindMember("args");
    if (argsMember != request.MemberEnd() && argsMember->value.IsObject()) {
      args.CopyFrom(argsMember->value, args.GetAllocator());
    }
    if (name == "cancel") {
      auto target = args.FindMember("target");
      if (target != args.MemberEnd() && target->value.IsNumber()) cancelJob(target->value.GetDouble());
      writeEmptySuccess(id->value);
    } else if (name == "hold") {
      overlayHold(args);
      writeEmptySuccess(id->value);
    } else if (name == "release") {
      overlayRelease();
      writeEmptySuccess(id->value);
    } else {
      auto job = std::make_shared<Job>();
      job->id.CopyFrom(id->value, job->id.GetAllocator());
      job->cmd = name;
      job->args.Swap(args);
      auto timeout = request.FindMember("timeoutMs");
      if (timeout != request.MemberEnd() && timeout->value.IsNumber()) job->timeoutMs = timeout->value.GetDouble();
      work.async([job, &table] { handleLine(*job, table); });
    }
  }
  std::free(line);
  // Commands already queued still run and reply before the process ends.
  work.async([] { std::exit(0); });
}

}  // namespace

void serveCommand(const HandlerTable* extra) {
  signal(SIGPIPE, SIG_IGN);
  toolkit().appCreateShared();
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
