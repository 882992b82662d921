/*
 * Turns the desktop's logs of posted events, event records and occlusion switches into RapidJSON
 * objects, and gathers all three into the reply to the "events" command. Each converter resets
 * `out` to an object and builds it with the reply document's allocator. Fixed names are referenced
 * with StringRef, while text made at run time is copied into the allocator. eventsReply reads each
 * log, or uses the take calls when `forget` is set, and writes the whole document as compact text.
 */
#include "platform/sim/posted_json.h"

#include "platform/sim/json_text.h"
#include "platform/text.h"

namespace orvel::sim {
namespace rj = rapidjson;
using Allocator = rj::Document::AllocatorType;

namespace {

// The empty string is reached only for a value outside the three listed routes.
const char* routeName(PostedEvent::Route route) {
  switch (route) {
    case PostedEvent::Route::HIDTap: return "hid";
    case PostedEvent::Route::ToPid: return "pid";
    case PostedEvent::Route::SkyLightToPid: return "skylight";
  }
  return "";
}

// A point becomes a two-number array [x, y].
rj::Value pointArray(Point p, Allocator& a) {
  rj::Value out(rj::kArrayType);
  out.PushBack(p.x, a).PushBack(p.y, a);
  return out;
}

}  // namespace

void postedEventToJson(const PostedEvent& posted, rj::Value& out, Allocator& a) {
  const InputEvent& e = posted.event;
  out.SetObject();
  // StringRef is enough here because routeName only returns string literals, which outlive the
  // document.
  out.AddMember("route", rj::StringRef(routeName(posted.route)), a);
  out.AddMember("pid", posted.pid, a);
  // Any source other than the two named ones is written "private".
  const char* source = e.source == EventSourceState::HIDSystem         ? "hidSystem"
                       : e.source == EventSourceState::CombinedSession ? "combinedSession"
                                                                       : "private";
  out.AddMember("source", rj::StringRef(source), a);
  out.AddMember("type", static_cast<int>(e.type), a);
  out.AddMember("location", pointArray(e.location, a), a);
  if (e.windowLocation) out.AddMember("windowLocation", pointArray(*e.windowLocation, a), a);
  out.AddMember("flags", e.flags, a);
  out.AddMember("keyCode", e.keyCode, a);
  // Copied into the allocator because `text` is a local that ends when this function returns.
  std::string text = toUtf8(e.unicode);
  out.AddMember("text", rj::Value(text.data(), static_cast<rj::SizeType>(text.size()), a), a);
  rj::Value scroll(rj::kArrayType);
  scroll.PushBack(e.scrollVertical, a).PushBack(e.scrollHorizontal, a);
  out.AddMember("scroll", scroll, a);
  rj::Value fields(rj::kArrayType);
  // Each field becomes a [field, value] pair, in the order e.fields yields them.
  for (const auto& [field, value] : e.fields) {
    rj::Value pair(rj::kArrayType);
    pair.PushBack(field, a).PushBack(value, a);
    fields.PushBack(pair, a);
  }
  out.AddMember("fields", fields, a);
  out.AddMember("time", posted.time, a);
  // "reached" appears only when reachedPid is nonzero.
  if (posted.reachedPid) {
    rj::Value reached(rj::kObjectType);
    reached.AddMember("pid", posted.reachedPid, a);
    reached.AddMember("element", rj::Value(posted.reachedElement.data(),
                                           static_cast<rj::SizeType>(posted.reachedElement.size()), a), a);
    out.AddMember("reached", reached, a);
  }
}

void postedRecordToJson(const PostedRecord& posted, rj::Value& out, Allocator& a) {
  // Each byte becomes two lower-case digits, high half first: 0xA3 becomes "a3".
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(posted.bytes.size() * 2);
  for (std::uint8_t b : posted.bytes) {
    hex += kHex[b >> 4];
    hex += kHex[b & 0xF];
  }
  out.SetObject();
  out.AddMember("pid", posted.pid, a);
  out.AddMember("bytes", rj::Value(hex.data(), static_cast<rj::SizeType>(hex.size()), a), a);
  out.AddMember("time", posted.time, a);
}

void occlusionSwitchToJson(const OcclusionSwitch& change, rj::Value& out, Allocator& a) {
  out.SetObject();
  out.AddMember("window", change.window, a);
  out.AddMember("enable", change.enable, a);
  out.AddMember("previous", change.previous, a);
  out.AddMember("time", change.time, a);
}

std::string eventsReply(SimPlatform& sim, bool forget) {
  rj::Document reply(rj::kObjectType);
  auto& a = reply.GetAllocator();
  // Builds one JSON array by calling `write` on each entry with a fresh value and the reply's
  // allocator.
  auto list = [&a](const auto& entries, auto&& write) {
    rj::Value array(rj::kArrayType);
    for (const auto& entry : entries) {
      rj::Value item;
      write(entry, item, a);
      array.PushBack(item, a);
    }
    return array;
  };
  reply.AddMember("ok", true, a);
  // With `forget` the take calls are used instead of the plain readers, for each of the three
  // lists.
  reply.AddMember("events", list(forget ? sim.takePostedEvents() : sim.postedEvents(), postedEventToJson), a);
  reply.AddMember("records", list(forget ? sim.takePostedRecords() : sim.postedRecords(), postedRecordToJson), a);
  reply.AddMember("occlusion",
                  list(forget ? sim.takeOcclusionSwitches() : sim.occlusionSwitches(), occlusionSwitchToJson), a);
  return jsonText(reply);
}

}  // namespace orvel::sim
