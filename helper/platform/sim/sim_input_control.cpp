/*
 * Answers the control channel's input commands: recording user activity, reading the pointer,
 * reading and writing the pasteboard, pasting, and focusing or pressing an element.
 * inputControlCommand picks the handler by command name and returns std::nullopt for any name it
 * does not handle. Every handler checks its members before it changes anything on the desktop.
 * Replies are JSON text: kControlOk, a controlFailure message, or an object with "ok" set to true.
 * Elements are named by the id their application gives them, and elementOf turns that id into a
 * serial under the desktop's lock.
 */
#include "platform/sim/sim_input_control.h"

#include "platform/text.h"
#include "platform/sim/control_reply.h"
#include "platform/sim/json_text.h"

namespace orvel::sim {
namespace rj = rapidjson;

namespace {

// The element a command names in the application of its "pid"; 0 and an error when there is none.
std::uint64_t elementOf(SimPlatform& sim, const rj::Value& cmd, pid_t& pid, std::string& error) {
  const rj::Value* p = controlMember(cmd, "pid");
  const rj::Value* id = controlMember(cmd, "element");
  if (!p || !p->IsInt()) {
    error = "\"pid\" must be a process id";
    return 0;
  }
  if (!id || !id->IsString()) {
    error = "\"element\" must be an element id";
    return 0;
  }
  pid = p->GetInt();
  std::string name = jsonString(*id);
  // Returns 0 both when the process has no application and when the id is unknown, so the error
  // message names the process and the id together.
  std::uint64_t serial = sim.withDesktop([&](Desktop& d) -> std::uint64_t {
    const SimApp* app = d.app(pid);
    if (!app) return 0;
    auto it = app->ids.find(name);
    return it == app->ids.end() ? 0 : it->second;
  });
  if (!serial) error = "no element \"" + name + "\" in process " + std::to_string(pid);
  return serial;
}

std::string userCommand(SimPlatform& sim, const rj::Value& cmd) {
  const rj::Value* input = controlMember(cmd, "input");
  std::string kind = input && input->IsString() ? jsonString(*input) : "";
  if (kind != "keyboard" && kind != "pointer") return controlFailure("\"input\" must be \"keyboard\" or \"pointer\"");
  const rj::Value* seconds = controlMember(cmd, "seconds");
  // A missing "seconds" counts as 0. A negative or non-numeric value is rejected before any time
  // is recorded.
  if (seconds && (!seconds->IsNumber() || seconds->GetDouble() < 0)) return controlFailure("\"seconds\" must be 0 or more");
  const rj::Value* to = controlMember(cmd, "to");
  if (to && (!to->IsArray() || to->Size() != 2 || !(*to)[0].IsNumber() || !(*to)[1].IsNumber())) {
    return controlFailure("\"to\" must be a point [x, y]");
  }
  double now = sim.absoluteTime();
  double busy = seconds ? seconds->GetDouble() : 0;
  // For example, "seconds": 2 at now = 100 sets userBusyUntil to 102. A missing "seconds" or 0
  // sets it to 0. lastInputTime is set in every case.
  sim.withDesktop([&](Desktop& d) {
    d.system.lastInputTime = now;
    d.system.userBusyUntil = busy > 0 ? now + busy : 0;
  });
  // Only sets the pointer's location; no mouse event is recorded or delivered.
  if (to) sim.cgWarpMouseCursorPosition({(*to)[0].GetDouble(), (*to)[1].GetDouble()});
  return kControlOk;
}

std::string pasteboardCommand(SimPlatform& sim, const rj::Value& cmd) {
  const rj::Value* write = controlMember(cmd, "write");
  if (write) {
    std::vector<PasteboardItem> items;
    std::string error;
    // The error is prefixed with "write", giving messages such as "write[1].public.html: expected
    // a string".
    if (!pasteboardItemsFromJson(*write, items, error)) return controlFailure("write" + error);
    // Another application takes the pasteboard: clear (a new change count), then write.
    sim.pasteboardClear();
    sim.pasteboardWriteItems(items);
  }
  rj::Document reply(rj::kObjectType);
  auto& a = reply.GetAllocator();
  reply.AddMember("ok", true, a);
  rj::Value items(rj::kArrayType);
  // Reads the pasteboard after any write, so a write command answers with the items and change
  // count it just produced.
  for (const auto& item : sim.pasteboardItems()) {
    rj::Value entry(rj::kObjectType);
    for (const auto& [type, data] : item.typedData) {
      entry.AddMember(rj::Value(type.data(), static_cast<rj::SizeType>(type.size()), a),
                      rj::Value(data.data(), static_cast<rj::SizeType>(data.size()), a), a);
    }
    items.PushBack(entry, a);
  }
  reply.AddMember("items", items, a);
  reply.AddMember("changeCount", static_cast<std::int64_t>(sim.pasteboardChangeCount()), a);
  return jsonText(reply);
}

}  // namespace

bool pasteboardItemsFromJson(const rj::Value& json, std::vector<PasteboardItem>& out, std::string& error) {
  if (!json.IsArray()) {
    error = ": expected an array of items";
    return false;
  }
  // out is cleared first and filled item by item, so after a failure it holds the items before the
  // bad one.
  out.clear();
  for (rj::SizeType i = 0; i < json.Size(); ++i) {
    const rj::Value& item = json[i];
    if (!item.IsObject()) {
      error = "[" + std::to_string(i) + "]: expected an object of type → data";
      return false;
    }
    PasteboardItem entry;
    for (auto& m : item.GetObject()) {
      if (!m.value.IsString()) {
        error = "[" + std::to_string(i) + "]." + jsonString(m.name) + ": expected a string";
        return false;
      }
      // Types keep the object's member order, and repeated names are kept as separate entries.
      entry.typedData.emplace_back(jsonString(m.name), jsonString(m.value));
    }
    out.push_back(std::move(entry));
  }
  return true;
}

std::optional<std::string> inputControlCommand(SimPlatform& sim, const std::string& name, const rj::Value& cmd) {
  if (name == "user") return userCommand(sim, cmd);
  if (name == "pointer") {
    Point at = sim.cgPointerLocation();
    rj::Document reply(rj::kObjectType);
    auto& a = reply.GetAllocator();
    reply.AddMember("ok", true, a);
    reply.AddMember("x", at.x, a);
    reply.AddMember("y", at.y, a);
    return jsonText(reply);
  }
  if (name == "pasteboard") return pasteboardCommand(sim, cmd);
  if (name == "paste") {
    const rj::Value* p = controlMember(cmd, "pid");
    if (!p || !p->IsInt()) return controlFailure("\"pid\" must be a process id");
    // Only the first "public.utf8-plain-text" data found is typed, as one key-down carrying the
    // whole text. Empty text reaches typeInto, which does nothing with it.
    for (const auto& item : sim.pasteboardItems()) {
      for (const auto& [type, data] : item.typedData) {
        if (type == "public.utf8-plain-text") {
          sim.typeInto(p->GetInt(), toUtf16(data));
          return kControlOk;
        }
      }
    }
    return kControlOk;  // nothing to paste: nothing happens, as in an application
  }
  if (name == "focus" || name == "press") {
    pid_t pid = 0;
    std::string error;
    std::uint64_t serial = elementOf(sim, cmd, pid, error);
    if (!serial) return controlFailure(error);
    // Focus moves AXFocused and may notify. Press runs the element's "press" behaviour steps
    // directly, without posting any event.
    if (name == "focus") {
      sim.focusElement(pid, serial);
    } else {
      sim.runBehaviours(pid, serial, "press");
    }
    return kControlOk;
  }
  return std::nullopt;
}

}  // namespace orvel::sim
