/*
 * Builds a Desktop from a scene's JSON. It parses the text, checks each section key by key, and
 * fills displays, apps with their accessibility trees, windows, processes, the pasteboard, folders
 * and bundles. Fields wraps one object and turns a wrong key or type into an error that names its
 * place. An element tree loads in three steps: declareTree makes every element and records its id,
 * fillElement then reads attributes so that a reference can name any element, and generated rows
 * come last. loadSceneJson builds into a local Desktop and moves it into `out` only on success.
 */
#include "platform/sim/scene_loader.h"

#include <cmath>
#include <unistd.h>

#include <algorithm>

#include <rapidjson/error/en.h>

#include "platform/sim/json_text.h"
#include "platform/sim/scene_generate.h"
#include "platform/sim/sim_input_control.h"
#include "platform/sim/sim_element.h"
#include "platform/sim/sim_lazy_trees.h"
#include "platform/sim/sim_text_entry.h"
#include "platform/sim/value_json.h"

namespace orvel::sim {
namespace rj = rapidjson;

// The libraries a desktop offers and the symbols in each. A scene's "system.libraries" replaces
// this whole map rather than adding to it.
std::map<std::string, std::set<std::string>> defaultLibraries() {
  return {
      {kSkyLightPath,
       {"SLPSPostEventRecordTo", "SLSMainConnectionID", "SLSPackagesEnableWindowOcclusionNotifications",
        "SLSHWCaptureWindowList", "SLEventPostToPid", "SLEventSetIntegerValueField", "CGEventSetWindowLocation"}},
      {kAppServicesPath, {"GetProcessForPID"}},
  };
}

namespace {

// The places of the elements of one tree, each linked to its parent's: a place is spelt out
// (apps[0].ax.children[2].children[0]) only when a fault names it, which keeps loading a deep
// tree linear in its size.
class ElementPlaces {
 public:
  // Node 0 stands for the tree's root; its parent and index are never read.
  explicit ElementPlaces(std::string root) : root_(std::move(root)) { nodes_.push_back({0, 0}); }
  static constexpr std::size_t kRoot = 0;
  // Returns the new node's number. Nodes are only appended, so numbers stay valid while the tree
  // loads.
  std::size_t child(std::size_t parent, rj::SizeType index) {
    nodes_.push_back({parent, index});
    return nodes_.size() - 1;
  }
  // Climbs the parent links to the root, then writes the indexes outermost first. A node made as
  // child 2 of child 0 spells root + ".children[0].children[2]".
  std::string path(std::size_t node) const {
    std::vector<rj::SizeType> indexes;
    for (; node != kRoot; node = nodes_[node].parent) indexes.push_back(nodes_[node].index);
    std::string out = root_;
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) out += ".children[" + std::to_string(*it) + "]";
    return out;
  }

 private:
  struct Node {
    std::size_t parent;
    rj::SizeType index;
  };
  std::string root_;
  std::vector<Node> nodes_;
};

// Where a JSON value lies in the scene: a fixed text, or an element's place spelt out on demand.
class Place {
 public:
  Place(std::string text) : text_(std::move(text)) {}  // NOLINT: a plain path reads as a place
  Place(const char* text) : text_(text) {}             // NOLINT
  Place(const ElementPlaces& places, std::size_t node) : places_(&places), node_(node) {}
  // For an element place, the text is built only at this call.
  std::string str() const { return places_ ? places_->path(node_) : text_; }

 private:
  std::string text_;
  const ElementPlaces* places_ = nullptr;
  std::size_t node_ = 0;
};

// Walks one JSON object, remembering where it is so that every fault names its place.
class Fields {
 public:
  // Keeps references to the object and the error text, so both must outlive the Fields.
  Fields(const rj::Value& object, Place place, std::string& error)
      : object_(object), place_(std::move(place)), error_(error) {}

  bool isObject() {
    if (object_.IsObject()) return true;
    return fail(place_.str(), "expected an object");
  }
  // Rejects keys outside the list, so that a misspelt key is an error rather than ignored.
  bool only(std::initializer_list<const char*> allowed) {
    // GetObject needs an object, so isObject must have succeeded first.
    for (auto& m : object_.GetObject()) {
      bool known = false;
      for (const char* k : allowed) known = known || m.name == k;
      if (!known) return fail(at(jsonString(m.name)), "unknown key");
    }
    return true;
  }
  const rj::Value* find(const char* key) const {
    auto it = object_.FindMember(key);
    return it == object_.MemberEnd() ? nullptr : &it->value;
  }
  // At the scene's top level the place is empty, so the path is the bare key.
  std::string at(const std::string& key) const {
    std::string path = place_.str();
    return path.empty() ? key : path + "." + key;
  }

  // This and the readers below succeed and leave `out` as it was when the key is absent.
  bool boolean(const char* key, bool& out) {
    const rj::Value* v = find(key);
    if (!v) return true;
    if (!v->IsBool()) return fail(at(key), "expected true or false");
    out = v->GetBool();
    return true;
  }
  bool number(const char* key, double& out) {
    const rj::Value* v = find(key);
    if (!v) return true;
    if (!v->IsNumber()) return fail(at(key), "expected a number");
    out = v->GetDouble();
    return true;
  }
  // With `required`, an absent key is an error. Only values that fit in 64 bits pass IsInt64.
  template <typename Int>
  bool integer(const char* key, Int& out, bool required = false) {
    const rj::Value* v = find(key);
    if (!v) return required ? fail(at(key), "missing") : true;
    if (!v->IsInt64()) return fail(at(key), "expected an integer");
    out = static_cast<Int>(v->GetInt64());
    return true;
  }
  bool text(const char* key, std::string& out) {
    const rj::Value* v = find(key);
    if (!v) return true;
    if (!v->IsString()) return fail(at(key), "expected a string");
    out = jsonString(*v);
    return true;
  }
  // A string that may also be null (absent on the platform).
  bool optionalText(const char* key, std::optional<std::string>& out) {
    const rj::Value* v = find(key);
    if (!v) return true;
    if (v->IsNull()) {
      out.reset();
      return true;
    }
    if (!v->IsString()) return fail(at(key), "expected a string or null");
    out = jsonString(*v);
    return true;
  }
  bool rect(const char* key, std::optional<Rect>& out) {
    const rj::Value* v = find(key);
    if (!v) return true;
    double n[4];
    if (!numbersFromJson(*v, 4, n)) return fail(at(key), "expected [x, y, width, height]");
    out = Rect{n[0], n[1], n[2], n[3]};
    return true;
  }
  // `out` is cleared only when the key is present. After a bad entry it still holds the strings
  // read before it.
  bool strings(const char* key, std::vector<std::string>& out) {
    const rj::Value* v = find(key);
    if (!v) return true;
    if (!v->IsArray()) return fail(at(key), "expected an array of strings");
    out.clear();
    for (auto& s : v->GetArray()) {
      if (!s.IsString()) return fail(at(key), "expected an array of strings");
      out.push_back(jsonString(s));
    }
    return true;
  }

  bool fail(const std::string& where, const std::string& what) {
    error_ = where + ": " + what;
    return false;
  }

 private:
  const rj::Value& object_;
  Place place_;
  std::string& error_;
};

// An element's picture: none, a colour written "#rrggbb", or "noise".
bool validImage(const std::string& image) {
  if (image.empty() || image == "noise") return true;
  return image.size() == 7 && image[0] == '#' &&
         image.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
}

// Reads up to three dot-separated parts, missing parts becoming 0: "14.5" gives 14.5.0 and "14"
// gives 14.0.0. An empty part, as in "14." or "", fails. Parts longer than 6 digits fail, so stol
// cannot overflow.
bool parseVersion(const std::string& text, OSVersion& out) {
  long parts[3] = {0, 0, 0};
  int count = 0;
  std::size_t start = 0;
  while (count < 3) {
    std::size_t end = text.find('.', start);
    std::string piece = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (piece.empty() || piece.find_first_not_of("0123456789") != std::string::npos || piece.size() > 6) return false;
    parts[count++] = std::stol(piece);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (count < 2 && text.find('.') != std::string::npos) return false;
  out = OSVersion{parts[0], parts[1], parts[2]};
  return count >= 1;
}

// Element keys that stand for one attribute each.
struct Shortcut {
  const char* key;
  const char* attribute;
};
// Each key holds a string that is stored as a string attribute.
constexpr Shortcut kTextShortcuts[] = {
    {"role", "AXRole"},
    {"subrole", "AXSubrole"},
    {"title", "AXTitle"},
    {"description", "AXDescription"},
    {"placeholder", "AXPlaceholderValue"},
    {"identifier", "AXIdentifier"},
};
// Each key holds true or false, stored as a boolean attribute.
constexpr Shortcut kBoolShortcuts[] = {
    {"enabled", "AXEnabled"},
    {"focused", "AXFocused"},
    {"selected", "AXSelected"},
    {"minimized", "AXMinimized"},
    {"busy", "AXElementBusy"},
};

// One element read by the first pass, for the second to fill in.
struct Declared {
  // The element's JSON, the serial it was given and its node in ElementPlaces, for naming its
  // faults.
  const rj::Value* json;
  std::uint64_t serial;
  std::size_t place;
};

// First pass: makes the element and its descendants, so that references can name any of them.
// A loop with a stack of its own rather than recursion, so that deep trees cannot overflow the
// thread's stack; `depth` is the number of ancestors the element gets. Elements are numbered in
// tree order (an element before its children, children in order), which names generated ids.
bool declareTree(const rj::Value& json, ElementPlaces& places, Desktop& desktop, SimApp& app, std::uint64_t parent,
                 std::size_t index, std::size_t depth, std::vector<Declared>& declared, std::string& error) {
  // One element still to make: its JSON, the serial of its parent, its index among the siblings,
  // its number of ancestors and its node.
  struct Todo {
    const rj::Value* json;
    std::uint64_t parent;
    std::size_t index;
    std::size_t depth;
    std::size_t place;
  };
  std::vector<Todo> todo{{&json, parent, index, depth, ElementPlaces::kRoot}};
  while (!todo.empty()) {
    Todo next = todo.back();
    todo.pop_back();
    Fields f(*next.json, Place(places, next.place), error);
    // Depth is checked before anything else, so an over-deep element is refused even when it is
    // not an object.
    if (next.depth > kMaxElementDepth) {
      return f.fail(places.path(next.place), "elements nested deeper than " + std::to_string(kMaxElementDepth));
    }
    if (!f.isObject()) return false;
    std::uint64_t serial = desktop.nextSerial++;
    SimElement element;
    element.parent = next.parent;
    if (!f.text("id", element.id)) return false;
    // An element without an id is named after its serial: serial 17 becomes "e17".
    if (element.id.empty()) element.id = "e" + std::to_string(serial);
    if (app.ids.count(element.id)) {
      return f.fail(f.at("id"), "another element of this app has the id \"" + element.id + "\"");
    }
    app.ids[element.id] = serial;
    if (next.parent) {
      auto& siblings = app.elements.at(next.parent).children;
      // The index is capped at the number of siblings, so a new element under a parent with 2
      // children, at index 5, goes last.
      siblings.insert(siblings.begin() + static_cast<long>(std::min(next.index, siblings.size())), serial);
    }
    app.elements.emplace(serial, std::move(element));
    // A parent of 0 means this element is the app's root.
    if (next.parent == 0) app.root = serial;
    declared.push_back({next.json, serial, next.place});
    if (const rj::Value* children = f.find("children")) {
      if (!children->IsArray()) return f.fail(f.at("children"), "expected an array of elements");
      // Children are pushed last to first so that child 0 is popped first. This gives the
      // tree-order serials that generated ids rely on.
      for (rj::SizeType i = children->Size(); i-- > 0;) {
        todo.push_back({&(*children)[i], serial, i, next.depth + 1, places.child(next.place, i)});
      }
    }
  }
  return true;
}

// Second pass: fills in attributes, actions and settable attributes of one element.
bool fillElement(const rj::Value& json, Place place, SimApp& app, std::uint64_t serial, std::string& error) {
  // The list includes "id" and "children", read by declareTree, and "generate", read by loadTree.
  Fields f(json, std::move(place), error);
  if (!f.only({"id", "role", "subrole", "title", "value", "description", "placeholder", "identifier", "url", "busy",
               "frame", "enabled", "focused", "selected", "minimized", "windowNumber", "attrs", "actions",
               "settable", "children", "image", "delay", "generate", "on", "draggable", "unanswered", "refused",
               "format"})) {
    return false;
  }
  SimElement& element = app.elements.at(serial);
  pid_t pid = app.info.pid;
  // An empty id stands for an element that no longer exists. An unknown id resolves to nothing,
  // and valueFromJson turns that into an error.
  RefResolver resolve = [&app, pid](const std::string& id) -> std::optional<ElementRef> {
    if (id.empty()) return simElement(pid, 0);  // an element that no longer exists: no element has serial 0
    auto it = app.ids.find(id);
    if (it == app.ids.end()) return std::nullopt;
    return simElement(pid, it->second);
  };
  for (const Shortcut& s : kTextShortcuts) {
    std::string text;
    if (!f.text(s.key, text)) return false;
    // The attribute is set whenever the key is present, even to an empty string.
    if (f.find(s.key)) element.attrs[s.attribute] = Value::string(text);
  }
  for (const Shortcut& s : kBoolShortcuts) {
    bool flag = false;
    if (!f.boolean(s.key, flag)) return false;
    if (f.find(s.key)) element.attrs[s.attribute] = Value::boolean(flag);
  }
  if (const rj::Value* v = f.find("value")) {
    std::string what;
    auto value = valueFromJson(*v, resolve, what);
    if (!value) return f.fail(f.at("value"), what);
    element.attrs["AXValue"] = *value;
  }
  std::string url;
  if (!f.text("url", url)) return false;
  if (f.find("url")) element.attrs["AXURL"] = Value::url(url);
  std::optional<Rect> frame;
  if (!f.rect("frame", frame)) return false;
  if (frame) {
    element.attrs["AXPosition"] = Value::point({frame->x, frame->y});
    element.attrs["AXSize"] = Value::size({frame->width, frame->height});
  }
  // IsUint refuses negative and fractional numbers.
  if (const rj::Value* v = f.find("windowNumber")) {
    if (!v->IsUint()) return f.fail(f.at("windowNumber"), "expected a window number");
    element.windowNumber = v->GetUint();
  }
  if (!f.text("image", element.image)) return false;
  if (!validImage(element.image)) return f.fail(f.at("image"), "expected \"#rrggbb\" or \"noise\"");
  if (!f.number("delay", element.delay)) return false;
  // The negated test also refuses NaN, which the parser accepts.
  if (!(element.delay >= 0)) return f.fail(f.at("delay"), "expected seconds >= 0");
  if (const rj::Value* attrs = f.find("attrs")) {
    if (!attrs->IsObject()) return f.fail(f.at("attrs"), "expected an object of attributes");
    for (auto& m : attrs->GetObject()) {
      std::string what;
      auto value = valueFromJson(m.value, resolve, what);
      if (!value) return f.fail(f.at("attrs") + "." + jsonString(m.name), what);
      element.attrs[jsonString(m.name)] = *value;
    }
  }
  std::vector<std::string> settable, unanswered, refused;
  if (!f.strings("actions", element.actions) || !f.strings("settable", settable) ||
      !f.strings("unanswered", unanswered) || !f.strings("refused", refused)) {
    return false;
  }
  // The sets drop duplicate names.
  element.settable.insert(settable.begin(), settable.end());
  element.unanswered.insert(unanswered.begin(), unanswered.end());
  element.refused.insert(refused.begin(), refused.end());
  if (!f.boolean("draggable", element.draggable)) return false;
  if (!f.text("format", element.format)) return false;
  if (!element.format.empty() && !isKnownFormat(element.format)) {
    return f.fail(f.at("format"), "expected \"phone\" or \"upper\"");
  }
  if (const rj::Value* on = f.find("on")) {
    // Behaviours: trigger → steps, each a control-channel command object (checked when it runs).
    if (!on->IsObject()) return f.fail(f.at("on"), "expected an object of triggers");
    for (auto& m : on->GetObject()) {
      std::string where = f.at("on") + "." + jsonString(m.name);
      if (!m.value.IsArray()) return f.fail(where, "expected an array of steps");
      std::vector<std::string> steps;
      for (rj::SizeType i = 0; i < m.value.Size(); ++i) {
        const rj::Value& step = m.value[i];
        // The default iterator stands in only when the step is not an object. The test below
        // checks IsObject first, so it is never compared then.
        auto cmd = step.IsObject() ? step.FindMember("cmd") : rj::Value::ConstMemberIterator();
        if (!step.IsObject() || cmd == step.MemberEnd() || !cmd->value.IsString()) {
          return f.fail(where + "[" + std::to_string(i) + "]", "expected a command object with \"cmd\"");
        }
        // Each step is stored as its compact JSON text.
        steps.push_back(jsonText(step));
      }
      element.on[jsonString(m.name)] = std::move(steps);
    }
  }
  return true;
}

// Loads an element tree under `parent` (0: as the application element) in both passes.
bool loadTree(const rj::Value& json, const std::string& path, Desktop& desktop, SimApp& app, std::uint64_t parent,
              std::size_t index, std::size_t depth, std::string& error) {
  // Declared elements are filled in declaration order, which is tree order. Loading stops at the
  // first fault, leaving the elements declared so far in the app.
  ElementPlaces places(path);
  std::vector<Declared> declared;
  if (!declareTree(json, places, desktop, app, parent, index, depth, declared, error)) return false;
  for (const Declared& d : declared) {
    if (!fillElement(*d.json, Place(places, d.place), app, d.serial, error)) return false;
  }
  // After every declared element, so that generated ids never take a name the scene gives.
  for (const Declared& d : declared) {
    auto shape = d.json->FindMember("generate");
    if (shape == d.json->MemberEnd()) continue;
    std::string where = places.path(d.place);
    where = where.empty() ? "generate" : where + ".generate";
    if (!generateRows(shape->value, where, desktop, app, d.serial, error)) return false;
  }
  return true;
}

// Reads one app's facts, adds the app to the desktop, then loads its accessibility tree into it. A
// failure may leave the app added; loadApp removes it again.
bool loadAppAt(const rj::Value& json, const std::string& path, double now, Desktop& desktop, std::string& error) {
  Fields f(json, path, error);
  if (!f.isObject() || !f.only({"pid", "name", "bundleId", "bundlePath", "policy", "active", "hidden",
                                "terminated", "answering", "comesForward", "ax", "executable", "listedAfterMs",
                                "lazyTree", "lazyTreeAfterMs", "webContentAfterMs", "refusedRecords"})) {
    return false;
  }
  SimApp app;
  const rj::Value* pid = f.find("pid");
  if (!pid) return f.fail(f.at("pid"), "missing");
  // "parent" takes the process id of the process that started this one.
  if (pid->IsString() && jsonString(*pid) == "parent") {
    app.info.pid = getppid();  // the desktop app that started the helper
  } else if (pid->IsInt() && pid->GetInt() > 0) {
    app.info.pid = pid->GetInt();
  } else {
    return f.fail(f.at("pid"), "expected a process id above 0 or \"parent\"");
  }
  // The process id of an application that quit is free again: the new one replaces it once loaded.
  const SimApp* quit = desktop.app(app.info.pid);
  // A living app with the same process id refuses the new one. An app that exited is removed only
  // after the new one has loaded.
  if (quit && !quit->exited) return f.fail(f.at("pid"), "another app has this process id");
  pid_t replaced = quit ? app.info.pid : 0;
  std::string policy = "regular";
  if (!f.optionalText("name", app.info.localizedName) || !f.optionalText("bundleId", app.info.bundleIdentifier) ||
      !f.optionalText("bundlePath", app.info.bundlePath) || !f.text("policy", policy) ||
      !f.boolean("active", app.info.active) || !f.boolean("hidden", app.info.hidden) ||
      !f.boolean("terminated", app.info.terminated) || !f.boolean("answering", app.answering) ||
      !f.boolean("comesForward", app.comesForward)) {
    return false;
  }
  std::string executable;
  double listedAfterMs = 0;
  if (!f.text("executable", executable) || !f.number("listedAfterMs", listedAfterMs)) return false;
  if (f.find("executable")) app.executable = executable;
  if (!loadLaziness(json, path, app.lazy, error)) return false;
  if (const rj::Value* refused = f.find("refusedRecords")) {
    if (!refused->IsArray()) return f.fail(f.at("refusedRecords"), "expected an array of record types 0 to 255");
    for (auto& type : refused->GetArray()) {
      if (!type.IsInt() || type.GetInt() < 0 || type.GetInt() > 255) {
        return f.fail(f.at("refusedRecords"), "expected an array of record types 0 to 255");
      }
      app.refusedRecords.insert(type.GetInt());
    }
  }
  // 0 means listed from the start. With now = 10 and 250 ms, the app is listed from 10.25.
  app.listedAt = listedAfterMs > 0 ? now + listedAfterMs / 1000 : 0;
  if (policy == "regular") app.info.activationPolicy = ActivationPolicy::Regular;
  else if (policy == "accessory") app.info.activationPolicy = ActivationPolicy::Accessory;
  else if (policy == "prohibited") app.info.activationPolicy = ActivationPolicy::Prohibited;
  else return f.fail(f.at("policy"), "expected \"regular\", \"accessory\" or \"prohibited\"");

  // An app without "ax" still gets one root element, from an empty object.
  static const rj::Value kEmptyObject(rj::kObjectType);
  const rj::Value* ax = f.find("ax");
  const rj::Value& root = ax ? *ax : kEmptyObject;
  // The app is added before its tree loads, and the tree is written into the added copy.
  desktop.apps.push_back(std::move(app));
  SimApp& added = desktop.apps.back();
  if (!loadTree(root, f.at("ax"), desktop, added, 0, 0, 0, error)) return false;
  SimAttributes& attrs = added.elements.at(added.root).attrs;
  // try_emplace keeps any role or title the scene gave the root.
  attrs.try_emplace("AXRole", Value::string("AXApplication"));
  if (added.info.localizedName) attrs.try_emplace("AXTitle", Value::string(*added.info.localizedName));
  if (replaced) {
    auto old = std::find_if(desktop.apps.begin(), desktop.apps.end(),
                            [replaced](const SimApp& a) { return a.info.pid == replaced && a.exited; });
    if (old != desktop.apps.end()) desktop.apps.erase(old);
  }
  return true;
}

// Reads one window. "number", "owner" and "bounds" are required; any other field that is absent
// keeps the value `w` already holds.
bool loadWindowAt(const rj::Value& json, const std::string& path, SimWindow& w, std::string& error) {
  Fields f(json, path, error);
  if (!f.isObject() || !f.only({"number", "owner", "ownerName", "layer", "bounds", "alpha", "title", "name",
                                "onScreen", "shareable", "occlusionNotifications"})) {
    return false;
  }
  const rj::Value* owner = f.find("owner");
  // "parent" takes the process id of the process that started this one. Any other owner must be an
  // integer.
  if (owner && owner->IsString() && jsonString(*owner) == "parent") {
    w.owner = getppid();
  } else if (!f.integer("owner", w.owner, true)) {
    return false;
  }
  if (!f.integer("number", w.number, true) ||
      !f.optionalText("ownerName", w.ownerName) || !f.integer("layer", w.layer) || !f.number("alpha", w.alpha) ||
      !f.boolean("onScreen", w.onScreen) || !f.boolean("shareable", w.shareable) ||
      !f.boolean("occlusionNotifications", w.occlusionNotifications)) {
    return false;
  }
  // Null clears the bounds. An absent key leaves rect succeeding, so the separate check reports
  // "missing".
  if (const rj::Value* b = f.find("bounds"); b && b->IsNull()) {
    w.bounds.reset();  // bounds that do not parse
  } else {
    if (!f.rect("bounds", w.bounds)) return false;
    if (!b) return f.fail(f.at("bounds"), "missing");
  }
  std::string title;
  if (!f.text("title", title)) return false;
  // "title" makes the name a string. A "name" key, read after, replaces it with any value.
  if (f.find("title")) w.name = Value::string(title);
  if (const rj::Value* name = f.find("name")) {
    std::string what;
    // This resolver knows no ids, so a window's name can never refer to an element.
    auto value = valueFromJson(*name, [](const std::string&) { return std::nullopt; }, what);
    if (!value) return f.fail(f.at("name"), what);
    w.name = *value;
  }
  return true;
}

// Reads one display. "id" and "bounds" are required.
bool loadDisplay(const rj::Value& json, const std::string& path, SimDisplay& d, std::string& error) {
  Fields f(json, path, error);
  if (!f.isObject() || !f.only({"id", "bounds", "pixelWidth", "main", "visible"})) return false;
  std::optional<Rect> bounds;
  if (!f.integer("id", d.id, true) || !f.rect("bounds", bounds) || !f.boolean("main", d.main) ||
      !f.rect("visible", d.visible)) {
    return false;
  }
  if (!bounds) return f.fail(f.at("bounds"), "missing");
  // A display's size becomes a pixel count: it must be a real screen's, finite and not negative.
  constexpr double kLargestDisplay = 100000;
  // The negated tests also refuse NaN sizes.
  if (!std::isfinite(bounds->x) || !std::isfinite(bounds->y) || !(bounds->width >= 0) || !(bounds->height >= 0) ||
      bounds->width > kLargestDisplay || bounds->height > kLargestDisplay) {
    return f.fail(f.at("bounds"), "expected a finite position and a size from 0 to 100000 points");
  }
  d.bounds = *bounds;
  // Null keeps the pixel width `d` already has. An absent key doubles the point width: 1440 points
  // give 2880 pixels.
  if (const rj::Value* px = f.find("pixelWidth"); px && !px->IsNull()) {
    if (!px->IsUint()) return f.fail(f.at("pixelWidth"), "expected a pixel count or null");
    d.pixelWidth = px->GetUint();
  } else if (!px) {
    d.pixelWidth = static_cast<std::size_t>(d.bounds.width * 2);
  }
  return true;
}

// Reads one bundle. Every key is optional, and string keys are stored only when present.
bool loadBundle(const rj::Value& json, const std::string& path, SimBundle& b, std::string& error) {
  Fields f(json, path, error);
  if (!f.isObject() || !f.only({"bundleId", "info", "localizedInfo", "localizations", "strings", "loctable",
                                "frameworks", "displayName"})) {
    return false;
  }
  std::string text;
  if (!f.text("bundleId", text)) return false;
  if (f.find("bundleId")) b.bundleId = text;
  if (!f.text("displayName", text)) return false;
  if (f.find("displayName")) b.displayName = text;
  if (!f.strings("localizations", b.localizations) || !f.strings("frameworks", b.frameworks)) return false;
  for (const char* key : {"info", "localizedInfo"}) {
    const rj::Value* dict = f.find(key);
    if (!dict) continue;
    if (!dict->IsObject()) return f.fail(f.at(key), "expected an object");
    std::string what;
    auto plist = plistFromJson(*dict, what);
    if (!plist) return f.fail(f.at(key), what);
    (std::string(key) == "info" ? b.info : b.localizedInfo) = *plist->asDictionary();
  }
  if (const rj::Value* strings = f.find("strings")) {
    if (!strings->IsObject()) return f.fail(f.at("strings"), "expected an object of localizations");
    for (auto& m : strings->GetObject()) {
      std::string what;
      auto table = plistFromJson(m.value, what);
      if (!table) return f.fail(f.at("strings") + "." + jsonString(m.name), what);
      b.strings[jsonString(m.name)] = std::move(*table);
    }
  }
  if (const rj::Value* loctable = f.find("loctable")) {
    std::string what;
    b.loctable = plistFromJson(*loctable, what);
    if (!b.loctable) return f.fail(f.at("loctable"), what);
  }
  // Without "bundleId", the id comes from the info dictionary's CFBundleIdentifier when that is a
  // string.
  if (!b.bundleId) {
    auto id = b.info.find("CFBundleIdentifier");
    if (id != b.info.end() && id->second.asString()) b.bundleId = *id->second.asString();
  }
  return true;
}

}  // namespace

// Applies the "system" section over `s`. Facts the section leaves out keep their current values.
bool applySystemFacts(const rj::Value& json, double now, SystemFacts& s, std::string& error) {
  Fields f(json, "system", error);
  if (!f.isObject() || !f.only({"os", "accessibility", "screenRecording", "session", "idleSeconds",
                                "privateWindowGetter", "libraries", "languages", "home", "windowList", "automation",
                                "defaultBrowser", "wallClockOffset", "captureService", "keyboardLayout"})) {
    return false;
  }
  std::string os;
  if (!f.text("os", os)) return false;
  if (f.find("os") && !parseVersion(os, s.os)) return f.fail(f.at("os"), "expected a version such as \"14.5\"");
  // -1 marks "absent". With now = 100 and idleSeconds 30, the last input is at 70. A negative
  // value given in the scene is an error.
  double idle = -1;
  if (!f.boolean("accessibility", s.accessibility) || !f.boolean("screenRecording", s.screenRecording) ||
      !f.number("idleSeconds", idle) || !f.boolean("privateWindowGetter", s.privateWindowGetter) ||
      !f.strings("languages", s.languages) || !f.text("home", s.home) ||
      !f.boolean("windowList", s.windowListAvailable) || !f.number("wallClockOffset", s.wallClockOffset) ||
      !f.boolean("keyboardLayout", s.keyboardLayout)) {
    return false;
  }
  if (idle >= 0) s.lastInputTime = now - idle;
  else if (f.find("idleSeconds")) return f.fail(f.at("idleSeconds"), "expected seconds of 0 or more");
  // null removes the session. An object builds a new dictionary holding only the keys it gives.
  if (const rj::Value* session = f.find("session")) {
    if (session->IsNull()) {
      s.session.reset();
    } else {
      Fields sf(*session, f.at("session"), error);
      if (!sf.isObject() || !sf.only({"locked", "onConsole"})) return false;
      ValueDict dict;
      bool flag = false;
      if (!sf.boolean("locked", flag)) return false;
      if (sf.find("locked")) dict["CGSSessionScreenIsLocked"] = Value::boolean(flag);
      if (!sf.boolean("onConsole", flag)) return false;
      if (sf.find("onConsole")) dict["kCGSSessionOnConsoleKey"] = Value::boolean(flag);
      s.session = std::move(dict);
    }
  }
  std::string browser;
  if (!f.text("captureService", s.captureService)) return false;
  // The check runs even when the key is absent, so the value already in `s` must be one of the
  // three.
  if (s.captureService != "answers" && s.captureService != "fails" && s.captureService != "neverAnswers") {
    return f.fail(f.at("captureService"), "expected \"answers\", \"fails\" or \"neverAnswers\"");
  }
  if (!f.text("defaultBrowser", browser)) return false;
  if (f.find("defaultBrowser")) s.defaultBrowser = browser;
  if (const rj::Value* automation = f.find("automation")) {
    if (!automation->IsObject()) return f.fail(f.at("automation"), "expected an object of bundle ids");
    for (auto& m : automation->GetObject()) {
      // A value that is not a string becomes empty and so fails the check.
      std::string state = m.value.IsString() ? jsonString(m.value) : "";
      if (state != "granted" && state != "denied" && state != "undetermined") {
        return f.fail(f.at("automation") + "." + jsonString(m.name),
                      "expected \"granted\", \"denied\" or \"undetermined\"");
      }
      s.automation[jsonString(m.name)] = state;
    }
  }
  if (const rj::Value* libs = f.find("libraries")) {
    if (!libs->IsObject()) return f.fail(f.at("libraries"), "expected an object of library paths");
    // The given libraries replace every earlier entry, defaults included.
    s.libraries.clear();
    for (auto& m : libs->GetObject()) {
      std::set<std::string> symbols;
      bool listed = m.value.IsArray();
      // The loop stops at the first entry that is not a string.
      for (rj::SizeType i = 0; listed && i < m.value.Size(); ++i) {
        listed = m.value[i].IsString();
        if (listed) symbols.insert(jsonString(m.value[i]));
      }
      if (!listed) return f.fail(f.at("libraries") + "." + jsonString(m.name), "expected an array of strings");
      s.libraries[jsonString(m.name)] = std::move(symbols);
    }
  }
  return true;
}

// Loads one app sent on the control channel. On failure it removes the app that loadAppAt may have
// added.
bool loadApp(const rj::Value& json, double now, Desktop& desktop, std::string& error) {
  std::size_t before = desktop.apps.size();
  if (loadAppAt(json, "app", now, desktop, error)) return true;
  if (desktop.apps.size() > before) desktop.apps.pop_back();
  return false;
}

// Reads one window sent on the control channel, with its faults named under "window".
bool loadWindow(const rj::Value& json, SimWindow& out, std::string& error) {
  return loadWindowAt(json, "window", out, error);
}

bool loadElementInto(const rj::Value& json, Desktop& desktop, SimApp& app, std::uint64_t parent, std::size_t index,
                     std::string& error) {
  // Counts ancestors from the parent up to the root. A parent that is the root gives 1, and a
  // child of the root gives 2.
  std::size_t depth = 1;  // the new element's ancestors: the parent and the parent's
  for (auto it = app.elements.find(parent); it != app.elements.end() && it->second.parent;
       it = app.elements.find(it->second.parent)) {
    ++depth;
  }
  return loadTree(json, "element", desktop, app, parent, index, depth, error);
}

// Starts from the default libraries and a last input 60 seconds before now.
bool loadSceneJson(const rj::Value& scene, double now, Desktop& out, std::string& error) {
  Desktop d;
  d.system.libraries = defaultLibraries();
  d.system.lastInputTime = now - 60;
  Fields f(scene, "", error);
  if (!f.isObject() ||
      !f.only({"system", "displays", "apps", "windows", "bundles", "folders", "processes", "quitRequests",
               "pasteboard"})) {
    return false;
  }
  if (const rj::Value* system = f.find("system")) {
    if (!applySystemFacts(*system, now, d.system, error)) return false;
  }
  // Loads each entry of one array section, naming it like "apps[2]". An absent section is fine.
  auto eachIn = [&](const char* key, auto&& load) {
    const rj::Value* list = f.find(key);
    if (!list) return true;
    if (!list->IsArray()) return f.fail(key, "expected an array");
    for (rj::SizeType i = 0; i < list->Size(); ++i) {
      if (!load((*list)[i], std::string(key) + "[" + std::to_string(i) + "]")) return false;
    }
    return true;
  };
  bool ok = eachIn("displays", [&](const rj::Value& j, const std::string& path) {
    SimDisplay display;
    if (!loadDisplay(j, path, display, error)) return false;
    d.displays.push_back(display);
    return true;
  });
  ok = ok && eachIn("apps", [&](const rj::Value& j, const std::string& path) {
    return loadAppAt(j, path, now, d, error);
  });
  ok = ok && eachIn("windows", [&](const rj::Value& j, const std::string& path) {
    SimWindow window;
    if (!loadWindowAt(j, path, window, error)) return false;
    // Window numbers must be unique within the scene.
    if (d.window(window.number)) return f.fail(path + ".number", "another window has this number");
    d.windows.push_back(window);
    return true;
  });
  ok = ok && eachIn("processes", [&](const rj::Value& j, const std::string& path) {
    Fields pf(j, path, error);
    SimProcess process;
    if (!pf.isObject() || !pf.only({"pid", "path"}) || !pf.integer("pid", process.pid, true) ||
        !pf.text("path", process.path)) {
      return false;
    }
    d.processes.push_back(process);
    return true;
  });
  ok = ok && eachIn("quitRequests", [&](const rj::Value& j, const std::string& path) {
    if (!j.IsInt()) return f.fail(path, "expected a process id");
    d.quitRequests.push_back(j.GetInt());
    return true;
  });
  // Faults in the pasteboard and bundle sections return at once, while `ok` carries those of the
  // sections before.
  if (const rj::Value* board = f.find("pasteboard"); ok && board) {
    Fields pf(*board, "pasteboard", error);
    if (!pf.isObject() || !pf.only({"items", "changeCount"})) return false;
    if (const rj::Value* items = pf.find("items")) {
      std::string what;
      if (!pasteboardItemsFromJson(*items, d.pasteboard.items, what)) {
        error = "pasteboard.items" + what;
        return false;
      }
    }
    if (const rj::Value* count = pf.find("changeCount")) {
      if (!count->IsInt64() || count->GetInt64() < 0) return f.fail("pasteboard.changeCount", "expected a count of 0 or more");
      d.pasteboard.changeCount = static_cast<long>(count->GetInt64());
    }
  }
  std::vector<std::string> folders;
  ok = ok && f.strings("folders", folders);
  d.folders.insert(folders.begin(), folders.end());
  if (const rj::Value* bundles = f.find("bundles"); ok && bundles) {
    if (!bundles->IsObject()) return f.fail("bundles", "expected an object of bundle paths");
    for (auto& m : bundles->GetObject()) {
      SimBundle bundle;
      if (!loadBundle(m.value, "bundles." + jsonString(m.name), bundle, error)) return false;
      d.bundles[jsonString(m.name)] = std::move(bundle);
    }
  }
  // When "displays" is present, every display's main flag is counted.
  if (!ok) return false;
  if (!d.displays.empty()) {
    int mains = 0;
    for (auto& display : d.displays) mains += display.main ? 1 : 0;
    // With no main display the first becomes main. More than one main is an error.
    if (mains == 0) d.displays.front().main = true;
    if (mains > 1) return f.fail("displays", "more than one display is marked main");
  }
  // `out` changes only here, so a failed load leaves the previous desktop untouched.
  out = std::move(d);
  return true;
}

// Parses the text and loads the scene. A parse error is reported as a 1-based line and column.
bool loadScene(std::string_view text, double now, Desktop& out, std::string& error) {
  rj::Document doc;
  parseJsonText(text, doc);
  if (doc.HasParseError()) {
    std::size_t offset = doc.GetErrorOffset();
    std::size_t line = 1, column = 1;
    // Counts bytes up to the error offset, starting a new line after each newline.
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
      if (text[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    error = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " +
            rj::GetParseError_En(doc.GetParseError());
    return false;
  }
  return loadSceneJson(doc, now, out, error);
}

}  // namespace orvel::sim
