// default-browser: the bundle identifier of the application that opens https addresses.
#include <cstdio>

#include "platform/workspace.h"
#include "service/cli.h"

namespace orvel {

int toolDefaultBrowser(const Arguments&) {
  auto path = workspace().applicationPathToOpenURL("https://example.com/");
  if (!path) return 0;
  auto bundle = workspace().bundleAt(*path);
  if (bundle && bundle->bundleIdentifier && !bundle->bundleIdentifier->empty()) {
    std::printf("%s\n", bundle->bundleIdentifier->c_str());
  }
  return 0;
}

}  // namespace orvel
