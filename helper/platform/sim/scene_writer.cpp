/*
 * Turns a Desktop back into scene JSON as rapidjson values, with every value allocated from the
 * caller's allocator, so the result must not outlive that allocator's document. sceneToJson builds
 * the top-level object in a fixed order: system facts, displays, apps with their element trees,
 * windows, bundles, folders, processes, quit requests and pasteboard. It leaves out apps that have
 * exited and windows that are panels. elementTreeToJson walks each app's tree with an explicit
 * stack and writes each element's own fields through elementFieldsToJson. Element references
 * inside attribute values are written as the target element's id, found through a RefNamer lookup
 * within the same app.
 */
#include "platform/sim/scene_writer.h"

#include "platform/json_string.h"
#include "platform/sim/json_text.h"
#include "platform/sim/sim_element.h"
#include "platform/sim/sim_lazy_trees.h"
#include "platform/sim/value_json.h"

namespace orvel::sim {
namespace rj = rapidjson;
using Allocator = rj::Document::AllocatorType;

namespace {

// Writes the rect as a four-number array in the order x, y, width, height, replacing whatever out
// held; for example a rect at (10, 20) sized 300 by 200 becomes [10, 20, 300, 200].
void rectArray(const Rect& r, rj::Value& out, Allocator& a) {
  out.SetArray();
  out.PushBack(r.x, a).PushBack(r.y, a).PushBack(r.width, a).PushBack(r.height, a);
}

// The key is always written: a default rj::Value is null, so an empty optional comes out as null
// rather than being omitted. The key is taken by StringRef and not copied, so it must outlive the
// value; the callers pass literals.
void optionalString(rj::Value& object, const char* key, const std::optional<std::string>& s, Allocator& a) {
  rj::Value v;
  if (s) v = stringValue(*s, a);
  object.AddMember(rj::StringRef(key), v, a);
}

// One element without its children.
void elementFieldsToJson(const SimElement& e, const RefNamer& name, rj::Value& out, Allocator& a) {
  out.SetObject();
  out.AddMember("id", stringValue(e.id, a), a);
  // Optional fields are written only when set (non-zero, non-empty or positive), but "attrs" is
  // always present, even as an empty object.
  if (e.windowNumber) out.AddMember("windowNumber", e.windowNumber, a);
  if (!e.image.empty()) out.AddMember("image", stringValue(e.image, a), a);
  if (e.delay > 0) out.AddMember("delay", e.delay, a);
  rj::Value attrs(rj::kObjectType);
  for (const auto& [key, value] : e.attrs) {
    rj::Value v;
    // Attribute values that refer to elements are written through name, so a reference becomes the
    // target element's id, or a null reference if it cannot be resolved.
    valueToJson(value, name, v, a);
    attrs.AddMember(stringValue(key, a), v, a);
  }
  out.AddMember("attrs", attrs, a);
  if (!e.actions.empty()) {
    rj::Value actions(rj::kArrayType);
    for (const auto& action : e.actions) actions.PushBack(stringValue(action, a), a);
    out.AddMember("actions", actions, a);
  }
  if (!e.settable.empty()) {
    rj::Value settable(rj::kArrayType);
    for (const auto& attr : e.settable) settable.PushBack(stringValue(attr, a), a);
    out.AddMember("settable", settable, a);
  }
  // Empty sets are skipped entirely. The sets are ordered, so the names come out sorted.
  auto nameList = [&](const char* key, const std::set<std::string, std::less<>>& names) {
    if (names.empty()) return;
    rj::Value list(rj::kArrayType);
    for (const auto& n : names) list.PushBack(stringValue(n, a), a);
    out.AddMember(rj::StringRef(key), list, a);
  };
  nameList("unanswered", e.unanswered);
  nameList("refused", e.refused);
  if (e.draggable) out.AddMember("draggable", true, a);
  if (!e.format.empty()) out.AddMember("format", stringValue(e.format, a), a);
  if (!e.on.empty()) {
    rj::Value on(rj::kObjectType);
    for (const auto& [trigger, steps] : e.on) {
      rj::Value list(rj::kArrayType);
      // Each step is kept as JSON text. It is parsed into a temporary document and then
      // deep-copied into a, because the temporary document's own allocator is freed at the end of
      // each iteration.
      for (const auto& step : steps) {
        rj::Document parsed;
        parseJsonText(step, parsed);
        rj::Value copy(parsed, a);
        list.PushBack(copy, a);
      }
      on.AddMember(stringValue(trigger, a), list, a);
    }
    out.AddMember("on", on, a);
  }
}

// The application's element tree. A loop rather than recursion, since trees may be thousands of
// elements deep: each element's children are first added as empty objects, which stay in place
// (their array is not changed again) while they are filled in.
void elementTreeToJson(const SimApp& app, rj::Value& out, Allocator& a) {
  // Resolves a reference only when it is a simulated handle of this same process and its serial is
  // still in the app's elements. References to other apps or other kinds of handle also yield
  // nullopt.
  RefNamer name = [&app](const ElementRef& ref) -> std::optional<std::string> {
    const SimElementHandle* h = simHandle(ref);
    if (!h || h->pid() != app.info.pid) return std::nullopt;
    auto it = app.elements.find(h->serial());
    if (it == app.elements.end()) return std::nullopt;  // gone: written as a null reference
    return it->second.id;
  };
  // Each entry pairs an element with the JSON slot it must fill. Slots are pointers into arrays
  // that are already placed, so they stay valid for as long as those arrays are left alone.
  std::vector<std::pair<const SimElement*, rj::Value*>> todo;
  auto root = app.elements.find(app.root);
  // An app whose root serial is missing gets an empty object as its tree, with no id and no attrs.
  if (root == app.elements.end()) {
    out.SetObject();
    return;
  }
  todo.emplace_back(&root->second, &out);
  while (!todo.empty()) {
    auto [element, target] = todo.back();
    todo.pop_back();
    elementFieldsToJson(*element, name, *target, a);
    // Child serials that no longer name an element are dropped, so "children" can be shorter than
    // element->children, or missing altogether.
    std::vector<const SimElement*> children;
    for (auto serial : element->children) {
      auto it = app.elements.find(serial);
      if (it != app.elements.end()) children.push_back(&it->second);
    }
    // "children" is added only after all of the element's other fields are written. Because of
    // that, target's member list never grows again, and the address of the children array does not
    // move.
    if (children.empty()) continue;
    rj::Value list(rj::kArrayType);
    list.Reserve(static_cast<rj::SizeType>(children.size()), a);
    for (std::size_t i = 0; i < children.size(); ++i) list.PushBack(rj::Value(rj::kObjectType), a);
    target->AddMember("children", list, a);
    // The array is looked up again by key because AddMember moved list's contents out and left
    // list empty. The children are pushed in reverse so that child 0 is popped first, which gives
    // pre-order output.
    rj::Value& placed = (*target)["children"];
    for (std::size_t i = children.size(); i-- > 0;) todo.emplace_back(children[i], &placed[static_cast<rj::SizeType>(i)]);
  }
}

// Regular, and any value outside the three named cases, is written as "regular".
const char* policyName(ActivationPolicy p) {
  switch (p) {
    case ActivationPolicy::Accessory: return "accessory";
    case ActivationPolicy::Prohibited: return "prohibited";
    case ActivationPolicy::Regular: break;
  }
  return "regular";
}

}  // namespace

// An absent bounds is written as null. The layer is widened to int64 before it is written.
void windowToJson(const SimWindow& w, rj::Value& out, Allocator& a) {
  out.SetObject();
  out.AddMember("number", w.number, a);
  out.AddMember("owner", w.owner, a);
  if (w.ownerName) out.AddMember("ownerName", stringValue(*w.ownerName, a), a);
  out.AddMember("layer", static_cast<int64_t>(w.layer), a);
  rj::Value bounds;
  if (w.bounds) rectArray(*w.bounds, bounds, a);
  out.AddMember("bounds", bounds, a);
  out.AddMember("alpha", w.alpha, a);
  rj::Value name;
  // A window has no app to resolve references against, so any reference in its name is written the
  // way a vanished element is.
  valueToJson(w.name, [](const ElementRef&) { return std::nullopt; }, name, a);
  out.AddMember("name", name, a);
  out.AddMember("onScreen", w.onScreen, a);
  out.AddMember("shareable", w.shareable, a);
  out.AddMember("occlusionNotifications", w.occlusionNotifications, a);
}

void sceneToJson(const Desktop& d, double now, rj::Value& out, Allocator& a) {
  out.SetObject();
  rj::Value system(rj::kObjectType);
  // Patch is added only when it is non-zero: 14, 2, 0 gives "14.2", and 14, 2, 3 gives "14.2.3".
  std::string os = std::to_string(d.system.os.major) + "." + std::to_string(d.system.os.minor);
  if (d.system.os.patch) os += "." + std::to_string(d.system.os.patch);
  system.AddMember("os", stringValue(os, a), a);
  system.AddMember("accessibility", d.system.accessibility, a);
  system.AddMember("screenRecording", d.system.screenRecording, a);
  rj::Value session;
  // A missing session is written as null. Only the lock and console keys are carried over, as
  // booleans taken from truthy(); any other entries in the session map are not written.
  if (d.system.session) {
    session.SetObject();
    auto locked = d.system.session->find("CGSSessionScreenIsLocked");
    if (locked != d.system.session->end()) session.AddMember("locked", locked->second.truthy(), a);
    auto console = d.system.session->find("kCGSSessionOnConsoleKey");
    if (console != d.system.session->end()) session.AddMember("onConsole", console->second.truthy(), a);
  }
  system.AddMember("session", session, a);
  // Idle time is measured against now and never goes below zero. For example, now = 100 and
  // lastInputTime = 97.5 gives 2.5, and a lastInputTime later than now gives 0.
  system.AddMember("idleSeconds", std::max(0.0, now - d.system.lastInputTime), a);
  system.AddMember("privateWindowGetter", d.system.privateWindowGetter, a);
  system.AddMember("windowList", d.system.windowListAvailable, a);
  system.AddMember("wallClockOffset", d.system.wallClockOffset, a);
  system.AddMember("captureService", stringValue(d.system.captureService, a), a);
  system.AddMember("keyboardLayout", d.system.keyboardLayout, a);
  rj::Value libraries(rj::kObjectType);
  for (const auto& [path, symbols] : d.system.libraries) {
    rj::Value list(rj::kArrayType);
    for (const auto& s : symbols) list.PushBack(stringValue(s, a), a);
    libraries.AddMember(stringValue(path, a), list, a);
  }
  system.AddMember("libraries", libraries, a);
  rj::Value languages(rj::kArrayType);
  for (const auto& l : d.system.languages) languages.PushBack(stringValue(l, a), a);
  system.AddMember("languages", languages, a);
  system.AddMember("home", stringValue(d.system.home, a), a);
  rj::Value automation(rj::kObjectType);
  for (const auto& [bundleId, state] : d.system.automation) {
    automation.AddMember(stringValue(bundleId, a), stringValue(state, a), a);
  }
  system.AddMember("automation", automation, a);
  if (d.system.defaultBrowser) system.AddMember("defaultBrowser", stringValue(*d.system.defaultBrowser, a), a);
  out.AddMember("system", system, a);

  rj::Value displays(rj::kArrayType);
  for (const auto& display : d.displays) {
    rj::Value entry(rj::kObjectType), bounds;
    entry.AddMember("id", display.id, a);
    rectArray(display.bounds, bounds, a);
    entry.AddMember("bounds", bounds, a);
    rj::Value pixels;
    // A missing pixelWidth is written as null rather than omitted.
    if (display.pixelWidth) pixels.SetUint64(*display.pixelWidth);
    entry.AddMember("pixelWidth", pixels, a);
    entry.AddMember("main", display.main, a);
    if (display.visible) {
      rj::Value visible;
      rectArray(*display.visible, visible, a);
      entry.AddMember("visible", visible, a);
    }
    displays.PushBack(entry, a);
  }
  out.AddMember("displays", displays, a);

  rj::Value apps(rj::kArrayType);
  for (const auto& app : d.apps) {
    // An exited app is left out entirely, including its element tree.
    if (app.exited) continue;  // the process is gone
    rj::Value entry(rj::kObjectType);
    entry.AddMember("pid", app.info.pid, a);
    optionalString(entry, "name", app.info.localizedName, a);
    optionalString(entry, "bundleId", app.info.bundleIdentifier, a);
    optionalString(entry, "bundlePath", app.info.bundlePath, a);
    entry.AddMember("policy", rj::StringRef(policyName(app.info.activationPolicy)), a);
    entry.AddMember("active", app.info.active, a);
    entry.AddMember("hidden", app.info.hidden, a);
    entry.AddMember("terminated", app.info.terminated, a);
    entry.AddMember("answering", app.answering, a);
    entry.AddMember("comesForward", app.comesForward, a);
    if (app.executable) entry.AddMember("executable", stringValue(*app.executable, a), a);
    // Only a listing time still in the future is written, and it is made relative, in
    // milliseconds. For example, listedAt = now + 1.5 gives 1500. A listing time at or before now
    // writes nothing.
    if (app.listedAt > now) entry.AddMember("listedAfterMs", (app.listedAt - now) * 1000, a);
    lazinessToJson(app.lazy, entry, a);
    if (!app.refusedRecords.empty()) {
      rj::Value refused(rj::kArrayType);
      for (int type : app.refusedRecords) refused.PushBack(type, a);
      entry.AddMember("refusedRecords", refused, a);
    }
    rj::Value ax;
    elementTreeToJson(app, ax, a);
    entry.AddMember("ax", ax, a);
    apps.PushBack(entry, a);
  }
  out.AddMember("apps", apps, a);

  rj::Value windows(rj::kArrayType);
  for (const auto& w : d.windows) {
    if (w.panel) continue;  // the helper's own panels are not part of the scene
    rj::Value entry;
    windowToJson(w, entry, a);
    windows.PushBack(entry, a);
  }
  out.AddMember("windows", windows, a);

  rj::Value bundles(rj::kObjectType);
  for (const auto& [path, b] : d.bundles) {
    // strings starts as an object, so it is always written, even when it is empty. info and
    // localizedInfo are filled by plistToJson.
    rj::Value entry(rj::kObjectType), info, localizedInfo, strings(rj::kObjectType);
    if (b.bundleId) entry.AddMember("bundleId", stringValue(*b.bundleId, a), a);
    // The info maps are wrapped as dictionary Values so that the same plist converter can write
    // them.
    plistToJson(Value::dictionary(b.info), info, a);
    entry.AddMember("info", info, a);
    plistToJson(Value::dictionary(b.localizedInfo), localizedInfo, a);
    entry.AddMember("localizedInfo", localizedInfo, a);
    rj::Value localizations(rj::kArrayType), frameworks(rj::kArrayType);
    for (const auto& l : b.localizations) localizations.PushBack(stringValue(l, a), a);
    for (const auto& fw : b.frameworks) frameworks.PushBack(stringValue(fw, a), a);
    entry.AddMember("localizations", localizations, a);
    entry.AddMember("frameworks", frameworks, a);
    for (const auto& [loc, table] : b.strings) {
      rj::Value t;
      plistToJson(table, t, a);
      strings.AddMember(stringValue(loc, a), t, a);
    }
    entry.AddMember("strings", strings, a);
    if (b.loctable) {
      rj::Value t;
      plistToJson(*b.loctable, t, a);
      entry.AddMember("loctable", t, a);
    }
    if (b.displayName) entry.AddMember("displayName", stringValue(*b.displayName, a), a);
    // Bundles are keyed by their path, and each value is the bundle's entry object.
    bundles.AddMember(stringValue(path, a), entry, a);
  }
  out.AddMember("bundles", bundles, a);
  rj::Value folders(rj::kArrayType), processes(rj::kArrayType), quits(rj::kArrayType);
  for (const auto& f : d.folders) folders.PushBack(stringValue(f, a), a);
  for (const auto& p : d.processes) {
    rj::Value entry(rj::kObjectType);
    entry.AddMember("pid", p.pid, a);
    entry.AddMember("path", stringValue(p.path, a), a);
    processes.PushBack(entry, a);
  }
  // Quit requests are written as bare pids, in the desktop's order.
  for (pid_t pid : d.quitRequests) quits.PushBack(pid, a);
  out.AddMember("folders", folders, a);
  out.AddMember("processes", processes, a);
  out.AddMember("quitRequests", quits, a);
  rj::Value board(rj::kObjectType), items(rj::kArrayType);
  for (const auto& item : d.pasteboard.items) {
    rj::Value entry(rj::kObjectType);
    // Each pasteboard item becomes one object that maps each type to its data as a string.
    for (const auto& [type, data] : item.typedData) entry.AddMember(stringValue(type, a), stringValue(data, a), a);
    items.PushBack(entry, a);
  }
  board.AddMember("items", items, a);
  // changeCount is cast to int64 before it is written.
  board.AddMember("changeCount", static_cast<std::int64_t>(d.pasteboard.changeCount), a);
  out.AddMember("pasteboard", board, a);
}

}  // namespace orvel::sim
