// Waiting for a text to appear in the application's window ("wait" steps with `for`).
//
// Contract: the work queue, within one act run.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "act/step_args.h"
#include "job/error_value.h"
#include "platform/value.h"
#include "verify/step_outcome.h"

namespace orvel {

// Not available yet: fails with "internal".
std::optional<Outcome> waitFor(pid_t pid, const ElementRef& window, const Step& step, std::string& evidence,
                               ErrorValue& err);

}  // namespace orvel
