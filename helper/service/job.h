// The job runtime shared by every command: the error value handlers fail with, and the state of
// the command that runs now (its id, deadline and cancellation).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <rapidjson/document.h>

namespace orvel {

// Why a handler failed: a code such as "bad-request", a sentence for the assistant, and the
// 1-based act step it belongs to (0 when none).
struct ErrorValue {
  bool set = false;
  std::string code;
  std::string message;
  int step = 0;
};

// Builds an error value; without a message the code serves as the message.
ErrorValue uiFail(std::string code, std::string message = {}, int step = 0);

// A command handler: the request's arguments in, a result object or nothing out.
using Result = std::optional<rapidjson::Document>;
using Handler = std::function<Result(const rapidjson::Value& args, ErrorValue& err)>;
using HandlerTable = std::map<std::string, Handler, std::less<>>;

// "cancelled" when the running command was cancelled, else "timeout" when its deadline passed,
// else nothing. Long operations ask between units of work.
std::optional<std::string> jobInterrupt();
// Seconds until the running command's deadline (negative once it has passed).
double jobSecondsLeft();

// The id of the command that runs now, truncated to an integer; -1 when none runs.
std::int64_t currentId();

// Marks an id as cancelled. Ids compare by numeric value.
void cancelJob(double id);
// Makes `id` the running command with the given absolute deadline.
void beginJob(double id, double deadline);
// Ends the running command and forgets its cancellation.
void endJob(double id);

}  // namespace orvel
