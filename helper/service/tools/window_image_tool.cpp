// window-image: one window's image as PNG or JPEG bytes on standard output.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "observe/window_image.h"
#include "service/cli.h"
#include "service/tools/tool_values.h"

namespace orvel {
namespace {

// Smallest longest edge the tool captures at, whatever it is asked for.
constexpr int kMinWindowImageEdge = 200;

}  // namespace

int toolWindowImage(const Arguments& args) {
  // A negative window number names no window: 0, which captures nothing.
  auto window = static_cast<std::uint32_t>(std::clamp<long long>(integerArgument(args[0]), 0, UINT32_MAX));
  auto maxEdge = static_cast<int>(std::clamp<long long>(integerArgument(args[1]), INT_MIN, INT_MAX));
  return windowImage(window, maxEdge < kMinWindowImageEdge ? kMinWindowImageEdge : maxEdge);
}

}  // namespace orvel
