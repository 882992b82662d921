// The screen command: a JPEG picture of a whole display, without this program's own windows,
// stored as a screen snapshot so that later requests can map points of the image to the screen.
// The snapshot is stored once the reply carrying its id is out (job/after_reply.h).
//
// Contract: runs on the serve work queue like every handler; waits for the capture (at most 10 s,
// without testing jobInterrupt, so a cancel or deadline takes effect after the reply). The result
// document owns everything in it, the image's base64 text included.
#pragma once

#include "job/handler.h"

namespace orvel {

// The JPEG budget of a screen image, before base64.
inline constexpr std::size_t kScreenMaxJpegBytes = 600000;

// Arguments: `display` (a display id; the main display unless a number whose integer value is
// above 0), `maxEdge` (1456) and `maxPixels` (1150000), each used only when a number whose
// integer value is above 0. Result: `snapshot` (the id), `display` {`id`, `frame` [x, y, width,
// height] in screen points}, `scale` (image pixels per point: image width / display width),
// `image` (the image record).
Result cmdScreen(const rapidjson::Value& args, ErrorValue& err);

}  // namespace orvel
