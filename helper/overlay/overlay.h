// The overlay shown while the helper acts: the requests that pin it and let it go.
#pragma once

#include <rapidjson/document.h>

namespace orvel {

// Shows and pins the bar for a "hold" request (its `app` and `overlay` arguments).
void overlayHold(const rapidjson::Value& args);
// Unpins the bar and fades it out, if a hold pinned it.
void overlayRelease();

}  // namespace orvel
