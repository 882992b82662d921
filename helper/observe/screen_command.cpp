/*
 * Handles a screen request. It refuses when the screen is locked, when capture permission is
 * missing or when macOS is older than 14; otherwise it captures the display shrunk to the limits
 * and encodes it as a JPEG record. It then stores a screen snapshot whose id is a hash of the
 * image's base64 text. The snapshot keeps the display's origin and a scale, so later requests can
 * map image pixels back to screen points.
 */
#include "observe/screen_command.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "apps/apps_command.h"
#include "observe/capture.h"
#include "observe/jpeg_image.h"
#include "observe/screen_args.h"
#include "observe/snapshot_store.h"
#include "platform/clocks.h"
#include "platform/fnv1a.h"
#include "platform/system_facts.h"
#include "platform/window_server.h"
#include "apps/screen_lock.h"

namespace orvel {
namespace rj = rapidjson;

namespace {

constexpr const char* kCaptureFailed = "Couldn't capture that display";

}  // namespace

Result cmdScreen(const rj::Value& args, ErrorValue& err) {
  const ScreenArgs request = readScreenArgs(args);
  if (screenLocked()) {
    err = uiFail("locked", "The Mac is locked; ask the user to unlock it");
    return std::nullopt;
  }
  SystemFacts& facts = systemFacts();
  if (!facts.cgPreflightScreenCaptureAccess()) {
    err = uiFail("no-screen-permission", "Orvel doesn't have the Screen Recording permission on this Mac");
    return std::nullopt;
  }
  if (facts.osVersion().major < 14) {
    err = uiFail("unsupported-os", "Screenshots need macOS 14 or later");
    return std::nullopt;
  }

  // A number beyond the range of display ids names no display.
  if (!request.display.inRange) {
    err = uiFail("internal", kCaptureFailed);
    return std::nullopt;
  }
  const std::uint32_t display = request.display.given ? request.display.number : windowServer().cgMainDisplayID();

  std::optional<Bitmap> image = captureDisplay(display, request.maxEdge, request.maxPixels);
  if (!image) {
    err = uiFail("internal", kCaptureFailed);
    return std::nullopt;
  }
  rj::Document result(rj::kObjectType);
  auto& a = result.GetAllocator();
  std::optional<rj::Value> record = jpegImage(*image, kScreenMaxJpegBytes, a);
  if (!record) {
    err = uiFail("internal", kCaptureFailed);
    return std::nullopt;
  }
  const rj::Value& data = (*record)["data"];
  // The scale is image pixels per screen point: a 1456-pixel-wide image of a display 2912 points
  // wide gives 0.5.
  const double width = (*record)["width"].GetDouble();
  Rect bounds = windowServer().cgDisplayBounds(display);

  auto snapshot = std::make_shared<Snapshot>();
  // Because the id hashes the image data, an identical image gets the same id, and snapshotPut
  // replaces the older entry.
  snapshot->sid = snapshotId(fnv1a(kFnvOffsetBasis, std::string_view(data.GetString(), data.GetStringLength())));
  snapshot->display = display;
  snapshot->origin = {bounds.x, bounds.y};
  // The max with 1 keeps a zero-width display bounds from dividing by zero.
  snapshot->scale = width / std::max(bounds.width, 1.0);
  // The creation time is what expiry measures the snapshot's lifetime from.
  snapshot->created = clocks().absoluteTime();
  snapshotPut(snapshot);

  rj::Value displayRecord(rj::kObjectType);
  displayRecord.AddMember("id", display, a);
  displayRecord.AddMember("frame", frameArray(bounds, a), a);
  result.AddMember("snapshot", rj::Value(snapshot->sid.c_str(), a), a);
  result.AddMember("display", displayRecord, a);
  result.AddMember("scale", snapshot->scale, a);
  result.AddMember("image", *record, a);
  return result;
}

}  // namespace orvel
