#include "platform/sim/posted_json.h"

#include "platform/sim/json_text.h"

namespace orvel::sim {
namespace rj = rapidjson;
using Allocator = rj::Document::AllocatorType;

namespace {

const char* routeName(PostedEvent::Route route) {
  switch (route) {
    case PostedEvent::Route::HIDTap: return "hid";
    case PostedEvent::Route::ToPid: return "pid";
    case PostedEvent::Route::SkyLightToPid: return "skylight";
  }
  return "";
}

rj::Value pointArray(Point p, Allocator& a) {
  rj::Value out(rj::kArrayType);
  out.PushBack(p.x, a).PushBack(p.y, a);
  return out;
}

// UTF-16 as UTF-8; a lone surrogate becomes U+FFFD, so the reply is always valid JSON text.
std::string utf8(const std::u16string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace

void postedEventToJson(const PostedEvent& posted, rj::Value& out, Allocator& a) {
  const InputEvent& e = posted.event;
  out.SetObject();
  out.AddMember("route", rj::StringRef(routeName(posted.route)), a);
  out.AddMember("pid", posted.pid, a);
  out.AddMember("source", rj::StringRef(e.source == EventSourceState::HIDSystem ? "hidSystem" : "private"), a);
  out.AddMember("type", static_cast<int>(e.type), a);
  out.AddMember("location", pointArray(e.location, a), a);
  if (e.windowLocation) out.AddMember("windowLocation", pointArray(*e.windowLocation, a), a);
  out.AddMember("flags", e.flags, a);
  out.AddMember("keyCode", e.keyCode, a);
  std::string text = utf8(e.unicode);
  out.AddMember("text", rj::Value(text.data(), static_cast<rj::SizeType>(text.size()), a), a);
  rj::Value scroll(rj::kArrayType);
  scroll.PushBack(e.scrollVertical, a).PushBack(e.scrollHorizontal, a);
  out.AddMember("scroll", scroll, a);
  rj::Value fields(rj::kArrayType);
  for (const auto& [field, value] : e.fields) {
    rj::Value pair(rj::kArrayType);
    pair.PushBack(field, a).PushBack(value, a);
    fields.PushBack(pair, a);
  }
  out.AddMember("fields", fields, a);
  out.AddMember("time", posted.time, a);
}

void postedRecordToJson(const PostedRecord& posted, rj::Value& out, Allocator& a) {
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
  reply.AddMember("events", list(forget ? sim.takePostedEvents() : sim.postedEvents(), postedEventToJson), a);
  reply.AddMember("records", list(forget ? sim.takePostedRecords() : sim.postedRecords(), postedRecordToJson), a);
  reply.AddMember("occlusion",
                  list(forget ? sim.takeOcclusionSwitches() : sim.occlusionSwitches(), occlusionSwitchToJson), a);
  return jsonText(reply);
}

}  // namespace orvel::sim
