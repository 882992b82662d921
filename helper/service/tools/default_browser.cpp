// default-browser: the bundle identifier of the application that opens https addresses.
#include <cstdio>

#include "platform/platform.h"
#include "service/cli.h"

namespace orvel {

int toolDefaultBrowser(const Arguments&) {
  Platform& system = platform();
  auto path = system.applicationPathToOpenURL("https://example.com/");
  if (!path) return 0;
  auto bundle = system.bundleAt(*path);
  if (bundle && bundle->bundleIdentifier && !bundle->bundleIdentifier->empty()) {
    std::printf("%s\n", bundle->bundleIdentifier->c_str());
  }
  return 0;
}

}  // namespace orvel
