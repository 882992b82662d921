/*
 * Reads the display id and both size limits, each falling back to its default.
 */
#include "observe/screen_args.h"

namespace orvel {

ScreenArgs readScreenArgs(const rapidjson::Value& args) {
  return ScreenArgs{requestedId(args, "display"), positiveLimit(args, "maxEdge", kDefaultMaxEdge),
                    positiveLimit(args, "maxPixels", kDefaultMaxPixels)};
}

}  // namespace orvel
