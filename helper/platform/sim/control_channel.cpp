/*
 * Carries out control-channel commands on the simulated desktop and serves them over a Unix-domain
 * socket. controlCommand parses one JSON line, dispatches on its "cmd" member and answers with one
 * JSON reply line. Reading and drawing commands do their own withDesktop calls. All changing
 * commands run inside a single withDesktop call that collects accessibility notices. Those notices
 * go out through notify only after that call returns, and only when the change succeeded.
 * startControlChannel binds the socket and starts a detached accept thread, which starts one
 * detached thread per client.
 */
#include "platform/sim/control_channel.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/sim/control_reply.h"
#include "platform/sim/json_text.h"
#include "platform/sim/png_file.h"
#include "platform/sim/posted_json.h"
#include "platform/sim/scene_loader.h"
#include "platform/sim/scene_writer.h"
#include "platform/sim/sim_input_control.h"
#include "platform/sim/sim_element.h"
#include "platform/sim/sim_render.h"
#include "platform/sim/value_json.h"

namespace orvel::sim {
namespace rj = rapidjson;

namespace {

// A change to the desktop: answers "" on success or what went wrong; may ask for notifications.
struct Notice {
  // The process whose element changed; notify receives it.
  pid_t pid;
  // The element's serial within that process's app.
  std::uint64_t serial;
  // The accessibility notification name, such as AXValueChanged.
  std::string name;
};
using Notices = std::vector<Notice>;

// Finds the app by the command's integer "pid" and stores it in `app`; answers "" on success or an
// error. On an unknown pid or an exited process, `app` is left null. On a non-integer pid, `app`
// is left as the caller set it.
std::string findApp(Desktop& d, const rj::Value& cmd, SimApp*& app) {
  const rj::Value* pid = controlMember(cmd, "pid");
  if (!pid || !pid->IsInt()) return "\"pid\" must be a process id";
  app = d.app(pid->GetInt());
  if (app && app->exited) app = nullptr;  // it quit: nothing of it is left to change
  return app ? "" : "no app with pid " + std::to_string(pid->GetInt());
}

// Resolves member `key` to an element serial through the app's scene ids. An absent member means
// the application element (app.root), so a caller that needs an explicit element must check
// presence first, as removeElement does.
std::string findElement(SimApp& app, const rj::Value& cmd, const char* key, std::uint64_t& serial) {
  const rj::Value* id = controlMember(cmd, key);
  if (!id) {
    serial = app.root;
    return "";
  }
  if (!id->IsString()) return std::string("\"") + key + "\" must be an element id";
  auto it = app.ids.find(jsonString(*id));
  if (it == app.ids.end()) return "no element \"" + jsonString(*id) + "\" in that app";
  serial = it->second;
  return "";
}

// Removes the element and its descendants, children before their parent. A loop with a stack of
// its own, since trees may be thousands of elements deep.
void removeSubtree(SimApp& app, std::uint64_t serial, Notices& notices) {
  // Each element is visited twice. The first visit marks it and pushes its children in reverse, so
  // the first child is on top and handled first. The second visit destroys it. For children [a,
  // b]: the parent is marked, b then a are pushed, a's subtree finishes, then b's, then the
  // parent.
  std::vector<std::pair<std::uint64_t, bool>> todo{{serial, false}};  // (element, its children are done)
  while (!todo.empty()) {
    auto [s, childrenDone] = todo.back();
    auto it = app.elements.find(s);
    // A serial with no element, such as one already removed, is skipped without a notice.
    if (it == app.elements.end()) {
      todo.pop_back();
      continue;
    }
    if (!childrenDone) {
      todo.back().second = true;
      const auto& children = it->second.children;
      for (auto child = children.rbegin(); child != children.rend(); ++child) todo.emplace_back(*child, false);
      continue;
    }
    todo.pop_back();
    // One AXUIElementDestroyed notice per element, in children-before-parent order.
    notices.push_back({app.info.pid, s, "AXUIElementDestroyed"});
    // The id entry goes too, so the scene id no longer resolves to an erased serial.
    app.ids.erase(it->second.id);
    app.elements.erase(it);
  }
}

// Handles set-attr and remove-attr on one element, defaulting to the application element when
// "element" is absent. Removing an attribute that is not there still succeeds.
std::string setAttribute(Desktop& d, const rj::Value& cmd, bool remove, Notices& notices) {
  SimApp* app = nullptr;
  std::uint64_t serial = 0;
  if (auto e = findApp(d, cmd, app); !e.empty()) return e;
  if (auto e = findElement(*app, cmd, "element", serial); !e.empty()) return e;
  const rj::Value* attr = controlMember(cmd, "attr");
  if (!attr || !attr->IsString()) return "\"attr\" must be an attribute name";
  SimElement& element = app->elements.at(serial);  // findElement gave an element that exists
  std::string name = jsonString(*attr);
  auto truthyNow = [&element, &name] {
    auto it = element.attrs.find(name);
    return it != element.attrs.end() && it->second.truthy();
  };
  // Captured before the change, so the focus notice below fires only when truthiness actually
  // flips.
  bool truthyBefore = truthyNow();
  if (remove) {
    element.attrs.erase(name);
  } else {
    const rj::Value* json = controlMember(cmd, "value");
    if (!json) return "\"value\" is missing";
    std::string what;
    pid_t pid = app->info.pid;
    // The resolver maps a scene id to a reference into this same app and answers nullopt for an id
    // the app does not know.
    auto value = valueFromJson(*json, [app, pid](const std::string& id) -> std::optional<ElementRef> {
      if (id.empty()) return simElement(pid, 0);  // an element that no longer exists
      auto it = app->ids.find(id);
      if (it == app->ids.end()) return std::nullopt;
      return simElement(pid, it->second);
    }, what);
    if (!value) return "value: " + what;
    // Written only after the conversion succeeded, so a bad value leaves the element unchanged.
    element.attrs[name] = *value;
  }
  // AXValue and AXTitle announce on every write, even of the same value, and on removal too.
  if (name == "AXValue") notices.push_back({app->info.pid, serial, "AXValueChanged"});
  if (name == "AXTitle") notices.push_back({app->info.pid, serial, "AXTitleChanged"});
  // Focus set on the element that has it already changes nothing, so nothing is announced.
  if (name == "AXFocused" && truthyNow() != truthyBefore) {
    notices.push_back({app->info.pid, serial, "AXFocusedUIElementChanged"});
  }
  return "";
}

// Flips an attribute as a check box's press does: a number between 0 and 1 (any number not 0
// counts as 1), a boolean between false and true; none becomes 1.
std::string toggleAttribute(Desktop& d, const rj::Value& cmd, Notices& notices) {
  SimApp* app = nullptr;
  std::uint64_t serial = 0;
  if (auto e = findApp(d, cmd, app); !e.empty()) return e;
  if (auto e = findElement(*app, cmd, "element", serial); !e.empty()) return e;
  const rj::Value* attr = controlMember(cmd, "attr");
  if (attr && !attr->IsString()) return "\"attr\" must be an attribute name";
  // Without "attr", the element's AXValue is toggled.
  std::string name = attr ? jsonString(*attr) : "AXValue";
  SimAttributes& attrs = app->elements.at(serial).attrs;
  auto it = attrs.find(name);
  // A missing attribute is taken as a null Value, which is not truthy, so it becomes integer 1.
  Value now = it == attrs.end() ? Value() : it->second;
  if (!now.isNull() && !now.isNumber()) return "only a number, a boolean or no value can be toggled";
  // A boolean keeps its kind and flips. Anything else becomes integer 0 when truthy, else 1: 3
  // gives 0, and 0 or none gives 1.
  attrs[name] = now.kind() == Value::Kind::Boolean ? Value::boolean(!now.truthy()) : Value::integer(now.truthy() ? 0 : 1);
  // Only AXValue announces; toggling any other attribute is silent.
  if (name == "AXValue") notices.push_back({app->info.pid, serial, "AXValueChanged"});
  return "";
}

// Inserts the JSON element under "parent" (the application element when absent) at "index" among
// its children. The index is clamped to the end: index 9 with 3 children appends at position 3.
// Only the new element gets notices, not its descendants.
std::string addElement(Desktop& d, const rj::Value& cmd, Notices& notices) {
  SimApp* app = nullptr;
  std::uint64_t parent = 0;
  if (auto e = findApp(d, cmd, app); !e.empty()) return e;
  if (auto e = findElement(*app, cmd, "parent", parent); !e.empty()) return e;
  const rj::Value* element = controlMember(cmd, "element");
  if (!element) return "\"element\" is missing";
  // Default position: after the last child.
  std::size_t index = app->elements.at(parent).children.size();
  if (const rj::Value* at = controlMember(cmd, "index")) {
    if (!at->IsUint()) return "\"index\" must be a position";
    index = std::min<std::size_t>(at->GetUint(), index);
  }
  // Build on a copy, so that a faulty element leaves nothing half added.
  SimApp copy = *app;
  std::string error;
  if (!loadElementInto(*element, d, copy, parent, index, error)) return error;
  *app = std::move(copy);
  // The new element sits at `index` in the parent's children, so its serial is read from there.
  std::uint64_t added = app->elements.at(parent).children[index];
  notices.push_back({app->info.pid, added, "AXCreated"});
  const SimAttributes& attrs = app->elements.at(added).attrs;
  auto role = attrs.find("AXRole");
  // The role must be the string AXWindow; any other kind or value gets only AXCreated.
  if (role != attrs.end() && role->second.asString() && *role->second.asString() == "AXWindow") {
    notices.push_back({app->info.pid, added, "AXWindowCreated"});
  }
  return "";
}

std::string removeElement(Desktop& d, const rj::Value& cmd, Notices& notices) {
  SimApp* app = nullptr;
  std::uint64_t serial = 0;
  if (auto e = findApp(d, cmd, app); !e.empty()) return e;
  // Checked here because findElement would otherwise fall back to the application element.
  if (!controlMember(cmd, "element")) return "\"element\" is missing";
  if (auto e = findElement(*app, cmd, "element", serial); !e.empty()) return e;
  if (serial == app->root) return "the application element cannot be removed; remove the app";
  // The element is unlinked from its parent first, because removeSubtree erases elements but never
  // touches the parent's child list.
  auto& siblings = app->elements.at(app->elements.at(serial).parent).children;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), serial), siblings.end());
  removeSubtree(*app, serial, notices);
  return "";
}

// Merges each member of the command's "set" object into `target`, replacing a field of the same
// name. Copies use allocator `a`, which must be the one that owns `target`. On a refused field,
// earlier fields are already merged; the caller then discards `target`.
std::string setFields(const rj::Value& cmd, rj::Value& target, rj::Document::AllocatorType& a) {
  const rj::Value* set = controlMember(cmd, "set");
  if (!set || !set->IsObject()) return "\"set\" must be an object of fields";
  for (auto& m : set->GetObject()) {
    // Copying recurses, so a value too deep to be a field is refused before it is copied.
    if (!nestedWithin(m.value, kMaxValueNesting)) {
      return "set." + jsonString(m.name) + ": nested deeper than " + std::to_string(kMaxValueNesting) + " levels";
    }
    rj::Value key(m.name, a), value(m.value, a);
    // Removing first keeps one member per name, since rapidjson's AddMember appends without
    // checking for duplicates.
    target.RemoveMember(m.name);
    target.AddMember(key, value, a);
  }
  return "";
}

// Handles add-window, remove-window and set-window on the window list, ordered front to back
// (index 0 is frontmost). set-window round-trips through JSON: the window is written out, the
// "set" fields are merged over it, and it is loaded again, so loadWindow's checks apply to the
// changed window.
std::string windowCommand(Desktop& d, const std::string& name, const rj::Value& cmd) {
  // Owns the JSON copy of the window that set-window edits.
  rj::Document scratch;
  auto& a = scratch.GetAllocator();
  if (name == "add-window") {
    const rj::Value* json = controlMember(cmd, "window");
    if (!json) return "\"window\" is missing";
    SimWindow w;
    std::string error;
    if (!loadWindow(*json, w, error)) return error;
    // Window numbers stay unique; the loaded number is compared against the whole list.
    if (d.window(w.number)) return "another window has number " + std::to_string(w.number);
    std::size_t index = 0;  // in front of all others unless told otherwise
    if (const rj::Value* at = controlMember(cmd, "index")) {
      if (!at->IsUint()) return "\"index\" must be a position";
      // Clamped to the list size: index 5 with 2 windows inserts at the back.
      index = std::min<std::size_t>(at->GetUint(), d.windows.size());
    }
    d.windows.insert(d.windows.begin() + static_cast<long>(index), w);
    return "";
  }
  // remove-window and set-window both find their window by "number".
  const rj::Value* number = controlMember(cmd, "number");
  if (!number || !number->IsUint()) return "\"number\" must be a window number";
  auto it = std::find_if(d.windows.begin(), d.windows.end(),
                         [&](const SimWindow& w) { return w.number == number->GetUint(); });
  if (it == d.windows.end()) return "no window " + std::to_string(number->GetUint());
  if (name == "remove-window") {
    // Only the window goes; its owner app and that app's elements stay.
    d.windows.erase(it);
    return "";
  }
  rj::Value json;
  windowToJson(*it, json, a);
  if (auto e = setFields(cmd, json, a); !e.empty()) return e;
  SimWindow changed;
  std::string error;
  if (!loadWindow(json, changed, error)) return error;
  // Keeping the same number is no clash, but taking another window's number is refused.
  if (changed.number != it->number && d.window(changed.number)) return "another window has that number";
  SimWindow moved = changed;
  // With "index", the window is moved. It is erased first and then inserted at the clamped
  // position in the shortened list, so the index counts among the other windows.
  if (const rj::Value* at = controlMember(cmd, "index")) {
    if (!at->IsUint()) return "\"index\" must be a position";
    d.windows.erase(it);
    d.windows.insert(d.windows.begin() + static_cast<long>(std::min<std::size_t>(at->GetUint(), d.windows.size())),
                     moved);
  } else {
    *it = moved;
  }
  return "";
}

// Handles add-app, remove-app and set-app. set-app validates every field of "set" before applying
// any of them.
std::string appCommand(Desktop& d, const std::string& name, const rj::Value& cmd, double now) {
  if (name == "add-app") {
    const rj::Value* json = controlMember(cmd, "app");
    if (!json) return "\"app\" is missing";
    std::string error;
    if (!loadApp(*json, now, d, error)) return error;
    // The new app is read as d.apps.back(); if it arrives active, every other app is made
    // inactive.
    if (d.apps.back().info.active) {
      for (auto& other : d.apps) other.info.active = &other == &d.apps.back();
    }
    return "";
  }
  SimApp* app = nullptr;
  if (auto e = findApp(d, cmd, app); !e.empty()) return e;
  if (name == "remove-app") {
    pid_t pid = app->info.pid;
    // `app` points into d.apps, so its distance from data() is its index.
    d.apps.erase(d.apps.begin() + (app - d.apps.data()));
    // Every window the app owns is dropped with it.
    d.windows.erase(std::remove_if(d.windows.begin(), d.windows.end(),
                                   [pid](const SimWindow& w) { return w.owner == pid; }),
                    d.windows.end());
    return "";
  }
  const rj::Value* set = controlMember(cmd, "set");
  if (!set || !set->IsObject()) return "\"set\" must be an object of fields";
  // Check every field before changing any, so that a bad command changes nothing.
  for (auto& m : set->GetObject()) {
    std::string key = jsonString(m.name);
    // The five flag fields must be JSON booleans.
    bool flag = key == "active" || key == "hidden" || key == "terminated" || key == "answering" || key == "comesForward";
    if (flag && !m.value.IsBool()) return "set." + key + ": expected true or false";
    if (key == "name" && !m.value.IsString() && !m.value.IsNull()) return "set.name: expected a string or null";
    if (key == "policy" && !(m.value.IsString() && (m.value == "regular" || m.value == "accessory" ||
                                                    m.value == "prohibited"))) {
      return "set.policy: expected \"regular\", \"accessory\" or \"prohibited\"";
    }
    // Any key besides the five flags, name and policy is refused before anything changes.
    if (!flag && key != "name" && key != "policy") return "set." + key + ": unknown field";
  }
  for (auto& m : set->GetObject()) {
    std::string key = jsonString(m.name);
    if (key == "active") {
      // Setting active true clears it on every app first. Setting it false clears only this app,
      // which can leave no app active.
      if (m.value.GetBool()) for (auto& other : d.apps) other.info.active = false;
      app->info.active = m.value.GetBool();
    }
    if (key == "hidden") app->info.hidden = m.value.GetBool();
    if (key == "terminated") app->info.terminated = m.value.GetBool();
    if (key == "answering") app->answering = m.value.GetBool();
    if (key == "comesForward") app->comesForward = m.value.GetBool();
    if (key == "name") {
      // Null removes the localized name; a string replaces it.
      if (m.value.IsNull()) app->info.localizedName.reset(); else app->info.localizedName = jsonString(m.value);
    }
    if (key == "policy") {
      std::string p = jsonString(m.value);
      // The first pass allowed only the three words, so the last branch means "prohibited".
      app->info.activationPolicy = p == "regular"     ? ActivationPolicy::Regular
                                   : p == "accessory" ? ActivationPolicy::Accessory
                                                      : ActivationPolicy::Prohibited;
    }
  }
  return "";
}

// Draws what is on a display (the main one unless "display" names one) at its pixel scale and
// writes it as a PNG file at "path".
// "screenshot" draws what screen capture sees; "user-view" what the user sees, the helper's own
// panels (the overlay) included.
std::string screenshotCommand(SimPlatform& sim, const rj::Value& cmd, bool withPanels) {
  // Drawing runs inside withDesktop and answers a bitmap, or nullopt with `error` set.
  const rj::Value* path = controlMember(cmd, "path");
  if (!path || !path->IsString()) return controlFailure("\"path\" must be an absolute file path");
  const rj::Value* displayId = controlMember(cmd, "display");
  if (displayId && !displayId->IsUint()) return controlFailure("\"display\" must be a display id");
  std::string error;
  auto image = sim.withDesktop([&](Desktop& d) -> std::optional<Bitmap> {
    const SimDisplay* display = nullptr;
    for (const auto& candidate : d.displays) {
      // Picks the display with the given id, or else one marked main; when several match, the last
      // in the list wins.
      if (displayId ? candidate.id == displayId->GetUint() : candidate.main) display = &candidate;
    }
    // With no id and no main display, the first display is used; an id that matches nothing is an
    // error.
    if (!display && !displayId && !d.displays.empty()) display = &d.displays.front();
    if (!display) {
      error = "no such display";
      return std::nullopt;
    }
    // The image is drawn at pixel size: the display's point bounds converted by its scale through
    // pixelsFor.
    double scale = displayScale(*display);
    auto drawn = renderArea(d, display->bounds, {}, pixelsFor(display->bounds.width, scale),
                            pixelsFor(display->bounds.height, scale), withPanels);
    if (!drawn) error = "the display cannot be drawn";
    return drawn;
  });
  // The file is written after the lock is given back: the desktop need not wait for the disk.
  if (!image || !writePngFile(*image, jsonString(*path), error)) return controlFailure(error);
  rj::Document reply(rj::kObjectType);
  auto& a = reply.GetAllocator();
  reply.AddMember("ok", true, a);
  reply.AddMember("width", static_cast<std::uint64_t>(image->width), a);
  reply.AddMember("height", static_cast<std::uint64_t>(image->height), a);
  return jsonText(reply);
}

// The simulated user's mouse button at a screen point: a click, or only its press or release.
std::string userClickCommand(SimPlatform& sim, const rj::Value& cmd) {
  const rj::Value* x = controlMember(cmd, "x");
  const rj::Value* y = controlMember(cmd, "y");
  if (!x || !x->IsNumber() || !y || !y->IsNumber()) return controlFailure("\"x\" and \"y\" must be numbers");
  const rj::Value* phase = controlMember(cmd, "phase");
  // A non-string phase yields "", which fails the next check, since the member is present.
  std::string which = phase && phase->IsString() ? jsonString(*phase) : "";
  if (phase && which != "press" && which != "release") return controlFailure("\"phase\" must be \"press\" or \"release\"");
  Point point{x->GetDouble(), y->GetDouble()};
  std::uint32_t window = 0;
  // Without a phase, press and release both run, press first. For a full click, the reply's window
  // is what the release answered.
  if (which != "release") window = sim.userMouse(point, SimPlatform::UserMouse::Press);
  if (which != "press") window = sim.userMouse(point, SimPlatform::UserMouse::Release);
  rj::Document reply(rj::kObjectType);
  auto& a = reply.GetAllocator();
  reply.AddMember("ok", true, a);
  reply.AddMember("window", window, a);
  return jsonText(reply);
}

}  // namespace

// Parses one line, dispatches on "cmd" and always answers with one JSON text, either a failure
// object or a success reply. Dump, screenshot, user-view, user-click, input commands and events
// answer directly. The rest run inside one withDesktop call, and their notices go out only
// afterwards and only on success.
std::string controlCommand(SimPlatform& sim, const std::string& line) {
  rj::Document cmd;
  parseJsonText(line, cmd);
  if (cmd.HasParseError() || !cmd.IsObject()) return controlFailure("not a JSON object");
  const rj::Value* nameValue = controlMember(cmd, "cmd");
  if (!nameValue || !nameValue->IsString()) return controlFailure("\"cmd\" must name a command");
  std::string name = jsonString(*nameValue);
  // Read once, so every part of the command sees the same absolute time.
  double now = sim.absoluteTime();

  if (name == "dump") {
    rj::Document reply(rj::kObjectType);
    rj::Value scene;
    sim.withDesktop([&](Desktop& d) { sceneToJson(d, now, scene, reply.GetAllocator()); });
    reply.AddMember("ok", true, reply.GetAllocator());
    reply.AddMember("scene", scene, reply.GetAllocator());
    return jsonText(reply);
  }

  if (name == "screenshot") return screenshotCommand(sim, cmd, false);
  if (name == "user-view") return screenshotCommand(sim, cmd, true);
  if (name == "user-click") return userClickCommand(sim, cmd);
  // inputControlCommand answers nullopt for a name it does not handle, and the dispatch moves on.
  if (auto reply = inputControlCommand(sim, name, cmd)) return *reply;

  if (name == "events") {
    const rj::Value* forget = controlMember(cmd, "forget");
    if (forget && !forget->IsBool()) return controlFailure("\"forget\" must be true or false");
    // An absent "forget" means false.
    return eventsReply(sim, forget && forget->GetBool());
  }

  Notices notices;
  std::string error = sim.withDesktop([&](Desktop& d) -> std::string {
    if (name == "system") {
      const rj::Value* set = controlMember(cmd, "set");
      if (!set) return "\"set\" must be an object of system facts";
      // Facts are applied to a copy and swapped in only on success, so a bad fact changes nothing.
      SystemFacts changed = d.system;
      std::string e;
      if (!applySystemFacts(*set, now, changed, e)) return e;
      d.system = std::move(changed);
      return "";
    }
    if (name == "set-attr") return setAttribute(d, cmd, false, notices);
    if (name == "remove-attr") return setAttribute(d, cmd, true, notices);
    if (name == "toggle") return toggleAttribute(d, cmd, notices);
    if (name == "add-element") return addElement(d, cmd, notices);
    if (name == "remove-element") return removeElement(d, cmd, notices);
    if (name == "add-window" || name == "remove-window" || name == "set-window") return windowCommand(d, name, cmd);
    if (name == "add-app" || name == "remove-app" || name == "set-app") return appCommand(d, name, cmd, now);
    // An unknown name ends here as an error, with no notices queued.
    return "unknown command \"" + name + "\"";
  });
  if (!error.empty()) return controlFailure(error);
  // Notices are delivered outside withDesktop, in the order they were queued.
  for (const auto& n : notices) sim.notify(n.pid, n.serial, n.name);
  return kControlOk;
}

namespace {

// Reads one client's byte stream, splits it on '\n' and answers each non-blank line with one reply
// line, in order. Bytes after the last newline wait in `pending` for the next read. At end of
// stream or on a read error, an unfinished last line is dropped and the socket closed.
void serveClient(SimPlatform& sim, int fd) {
  std::string pending;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    // Interrupted reads are retried. A return of 0 (the peer closed) or any other error ends the
    // client.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(n));
    std::size_t newline;
    while ((newline = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, newline);
      pending.erase(0, newline + 1);
      // Lines of only spaces, tabs and carriage returns get no reply.
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
      std::string reply = controlCommand(sim, line) + "\n";
      for (std::size_t off = 0; off < reply.size();) {
        // MSG_NOSIGNAL turns a vanished peer into an error return instead of SIGPIPE. Partial
        // sends loop until the whole reply is out.
        ssize_t w = send(fd, reply.data() + off, reply.size() - off, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
          close(fd);
          return;
        }
        off += static_cast<std::size_t>(w);
      }
    }
  }
  close(fd);
}

}  // namespace

// Binds a Unix stream socket at `path`, listens with a backlog of 8 and starts a detached accept
// loop. Both the accept thread and the client threads keep a reference to `sim`, so it must stay
// alive while they run.
bool startControlChannel(SimPlatform& sim, const std::string& path, std::string& error) {
  sockaddr_un address{};
  // sun_path must hold the path plus its terminating NUL, so the longest path is one byte shorter
  // than the array.
  if (path.empty() || path.size() >= sizeof address.sun_path) {
    error = "the control socket path must be 1 to " + std::to_string(sizeof address.sun_path - 1) + " bytes";
    return false;
  }
  address.sun_family = AF_UNIX;
  // Copies the terminating NUL too.
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = std::string("cannot make the control socket: ") + std::strerror(errno);
    return false;
  }
  // A socket left over from an earlier run is replaced; any other file at the path is kept.
  struct stat existing {};
  // lstat does not follow symbolic links, so a link at the path is kept even when it points at a
  // socket.
  if (lstat(path.c_str(), &existing) == 0 && S_ISSOCK(existing.st_mode)) unlink(path.c_str());
  // bind fails while any file still exists at the path.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 8) != 0) {
    error = "cannot listen on " + path + ": " + std::strerror(errno);
    close(fd);
    return false;
  }
  std::thread([&sim, fd] {
    for (;;) {
      int client = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) {
        // These two are retried at once.
        if (errno == EINTR || errno == ECONNABORTED) continue;
        // Out of descriptors (or memory) for now: the waiting connection stays queued, so pause
        // and try again rather than stop listening for good.
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          continue;
        }
        // Any other accept error stops accepting for good.
        return;
      }
      // Each client gets its own detached thread, so a slow client does not hold up the accept
      // loop or other clients.
      std::thread(serveClient, std::ref(sim), client).detach();
    }
  }).detach();
  return true;
}

}  // namespace orvel::sim
