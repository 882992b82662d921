// The serve mode: JSON-line requests on standard input, replies and events on standard output.
// Three threads: the main thread runs the event loop (overlay), a reader thread reads requests and
// answers "cancel", "hold" and "release", and the work queue runs every other command in order.
#pragma once

#include "job/handler.h"

namespace orvel {

// The fixed table of queued commands.
const HandlerTable& handlerTable();

// Runs one queued command under the job runtime and writes its reply (work queue). A handler that
// throws, or a result that cannot be written, is answered with the failure "internal".
void runCommand(const rapidjson::Value& id, const std::string& cmd, const rapidjson::Value& args,
                double timeoutMs, const HandlerTable& table);

// Runs the serve mode until end of input (once the queued commands have replied) or a failed
// write; the process then ends through endProcess with status 0. `extra` adds handlers to the
// table (tests only).
[[noreturn]] void serveCommand(const HandlerTable* extra = nullptr);

}  // namespace orvel
