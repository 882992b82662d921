// screen-access: whether the Screen Recording permission is granted (asked without prompting).
#include <cstdio>

#include "platform/system_facts.h"
#include "service/cli.h"

namespace orvel {

int toolScreenAccess(const Arguments&) {
  std::printf("%s\n", systemFacts().cgPreflightScreenCaptureAccess() ? "granted" : "denied");
  return 0;
}

}  // namespace orvel
