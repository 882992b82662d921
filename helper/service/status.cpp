#include "service/status.h"

#include "apps/screen_lock.h"
#include "input/private_symbols.h"
#include "platform/system_facts.h"

namespace orvel {
namespace rj = rapidjson;

rj::Value skyProbeJson(rj::Document::AllocatorType& a) {
  SkyProbe probe = skyProbe();
  rj::Value sky(rj::kObjectType);
  sky.AddMember("tested", probe.tested, a);
  sky.AddMember("focus", probe.focus, a);
  sky.AddMember("click", probe.click, a);
  sky.AddMember("occlusion", probe.occlusion, a);
  sky.AddMember("capture", probe.capture, a);
  return sky;
}

Result cmdStatus(const rj::Value&, ErrorValue&) {
  rj::Document result(rj::kObjectType);
  auto& a = result.GetAllocator();
  result.AddMember("trusted", systemFacts().axIsProcessTrusted(), a);
  result.AddMember("screen", systemFacts().cgPreflightScreenCaptureAccess(), a);
  result.AddMember("locked", screenLocked(), a);
  result.AddMember("capture", systemFacts().osVersion().major >= 14, a);
  result.AddMember("postToPid", rj::StringRef(postToPidKind()), a);
  result.AddMember("idle", systemFacts().cgSecondsSinceLastInputEvent(), a);
  result.AddMember("sky", skyProbeJson(a), a);
  // A desktop other than the simulated one says which it is and what it lacks. The simulated
  // desktop keeps the seven keys the desktop app has always read, so nothing changes for it.
  const DesktopFacts desktop = systemFacts().desktopFacts();
  if (desktop.name != "sim") {
    result.AddMember("desktop", rj::Value(desktop.name.c_str(), a), a);
    rj::Value unavailable(rj::kArrayType);
    if (!desktop.input) unavailable.PushBack("input", a);
    if (!desktop.pasteboard) unavailable.PushBack("pasteboard", a);
    if (!desktop.overlay) unavailable.PushBack("overlay", a);
    result.AddMember("unavailable", unavailable, a);
  }
  return result;
}

}  // namespace orvel
