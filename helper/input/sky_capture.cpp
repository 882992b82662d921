#include "input/sky_capture.h"

#include <vector>

#include "input/private_symbols.h"
#include "platform/sky_light.h"

namespace orvel {

std::optional<Bitmap> skyCaptureWindow(std::uint32_t window) {
  if (window == 0) return std::nullopt;
  const SpiSlots& slots = spi();
  if (!slots.has(kSpiMainConnectionID) || !slots.has(kSpiCaptureWindowList)) return std::nullopt;
  SkyLight& sky = skyLight();
  std::vector<Bitmap> images = sky.slsHWCaptureWindowList(sky.slsMainConnectionID(), {window}, kSkyCaptureOptions);
  if (images.empty() || images.front().width == 0 || images.front().height == 0) return std::nullopt;
  return std::move(images.front());
}

}  // namespace orvel
