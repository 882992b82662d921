// The serve mode: JSON-line requests on standard input, replies and events on standard output.
#pragma once

#include "service/job.h"

namespace orvel {

// The fixed table of queued commands.
const HandlerTable& handlerTable();

// Runs the serve mode until end of input (once the queued commands have replied) or a failed
// write; the process then exits with status 0. `extra` adds handlers to the table (tests only).
[[noreturn]] void serveCommand(const HandlerTable* extra = nullptr);

}  // namespace orvel
