#include "verify/wait_for.h"

namespace orvel {

std::optional<Outcome> waitFor(pid_t, const ElementRef&, const Step&, std::string& evidence, ErrorValue& err) {
  evidence.clear();
  err = uiFail("internal", "not available yet");
  return std::nullopt;
}

}  // namespace orvel
