/*
 * Reads a look request's JSON arguments into LookArgs: readLookOptions fills the screenshot flag,
 * the image limits and the walk limits, each with its default when unusable.
 */
#include "observe/look_args.h"

namespace orvel {

LookOptions readLookOptions(const rapidjson::Value& args) {
  LookOptions options;
  options.screenshot = truthy(args, "screenshot");
  options.maxEdge = positiveLimit(args, "maxEdge", kDefaultMaxEdge);
  options.maxPixels = positiveLimit(args, "maxPixels", kDefaultMaxPixels);
  options.walk.maxElements = positiveLimit(args, "maxElements", kWalkDefaultMaxElements);
  options.walk.maxNodes = positiveLimit(args, "maxNodes", kWalkDefaultMaxNodes);
  options.walk.maxSeconds = positiveLimit(args, "maxSeconds", kWalkDefaultSeconds);
  return options;
}

LookArgs readLookArgs(const rapidjson::Value& args) {
  // The application name, then the requested window, then the options.
  return LookArgs{nonEmptyString(args, "app"), requestedId(args, "window"), readLookOptions(args)};
}

}  // namespace orvel
