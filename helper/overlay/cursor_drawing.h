// Drawing the agent cursor: a soft halo, a ring that grows and fades while a click pulse runs,
// and a dark arrow with a shadow and a white edge that dips in size at the pulse's middle.
//
// Contract: main thread in the program, any thread in tests; draws on the calling thread. The
// cursor is 72 points square with the arrow's tip at (24, 24) from the top-left corner, drawn at
// `scale` pixels per point; the bitmap is the caller's.
#pragma once

#include "platform/bitmap.h"

namespace orvel {

// The pulse-dependent parts of the cursor, for pulse p from 0 to 1.
struct CursorLook {
  bool ring = false;       // a ring is drawn only while a pulse runs (p > 0)
  double ringRadius = 0;   // 16p + 4: from 4 to 20 points
  double ringAlpha = 0;    // (1 − p) × 0.9
  double arrowScale = 1;   // 1 − 0.12 sin(πp): 0.88 at the middle of a pulse
};
CursorLook cursorLook(double pulse);

Bitmap drawCursor(double pulse, double scale);

}  // namespace orvel
