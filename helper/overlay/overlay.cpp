#include "overlay/overlay.h"

namespace orvel {

// The bar, cursor and glow are not drawn yet; hold and release are accepted and change nothing.
void overlayHold(const rapidjson::Value&) {}
void overlayRelease() {}

}  // namespace orvel
