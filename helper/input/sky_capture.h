// A window's image straight from the window server, for when the screen capture service gives
// none (a window it does not list, a service that fails or stays silent).
//
// Contract: any thread; one call to the window server, which does not wait for the window's
// application. The bitmap is the caller's, at the window's full pixel size (bitmap.h's format).
// Declines (nullopt) when the private capture symbols are absent, which is the case on every
// system but the few that have them.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/bitmap.h"

namespace orvel {

// The options word that asks the window server for the window's own image.
inline constexpr std::uint32_t kSkyCaptureOptions = 2048;

// The image of window `window`: nullopt when the number is 0, the connection or capture symbol is
// absent, or the window server gives no image with a width and a height above 0.
std::optional<Bitmap> skyCaptureWindow(std::uint32_t window);

}  // namespace orvel
