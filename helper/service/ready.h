// The ready event that opens serve mode. Called once on the main thread before any request is read.
#pragma once

namespace orvel {

void emitReady();

}  // namespace orvel
