// The overlay shown while the helper acts: a bar saying that Orvel is using the application, with
// a Stop button; a short glow at the screen's edges; and an agent cursor that glides to each point
// acted on and pulses on clicks. These are the operations the rest of the helper calls.
//
// Contract:
// - Threads: overlayBegin, overlayMoveTo, overlayClick, overlayEnd and overlayBarAt on the work
//   queue; overlayHold and overlayRelease on the reader thread. Each posts its window work to the
//   main thread (whose loop overlayInstall took) and returns at once, except overlayMoveTo.
// - Blocking: overlayMoveTo waits for the cursor to arrive, at most 0.45 s, and returns as soon as
//   the job is interrupted.
// - Before overlayInstall (command-line tools, tests without a main loop) every operation does
//   nothing and overlayBarAt is false.
// - Coordinates: points are global top-left points (origin at the top-left corner of the main
//   display, y downwards).
#pragma once

#include <cstdint>
#include <optional>

#include <rapidjson/document.h>

#include "overlay/overlay_request.h"
#include "platform/workspace.h"

namespace orvel {

// Makes the overlay on the calling thread, which must be the main thread and run its loop for the
// life of the process; the Stop button writes the user-stop event. Once per process.
void overlayInstall();

// Shows the bar for an act that was given overlay texts (an act without an `overlay` object shows
// nothing), on the screen of the target window.
void overlayBegin(const std::optional<OverlayTexts>& overlay, const std::optional<RunningApp>& app,
                  std::uint32_t window);
// Sends the cursor toward the point, travelling with the window, and waits until it arrives.
void overlayMoveTo(std::uint32_t window, double x, double y);
// Starts a click pulse on the cursor.
void overlayClick();
// Ends the act's showing: at once when interrupted, else the bar goes and the cursor and glow
// linger 2 s. A hold keeps everything.
void overlayEnd(bool interrupted);
// Shows and pins the bar for a "hold" request; reads its `app` and `overlay` arguments here, once
// (readHoldArgs).
void overlayHold(const rapidjson::Value& args);
// Unpins the bar and fades it out, if a hold pinned it.
void overlayRelease();
// Whether the point lies on the bar as shown now (false while it is off screen).
bool overlayBarAt(double x, double y);

}  // namespace orvel
