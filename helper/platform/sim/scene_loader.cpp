#include "platform/sim/scene_loader.h"

#include <unistd.h>

#include <rapidjson/error/en.h>

#include "platform/sim/sim_element.h"
#include "platform/sim/value_json.h"

namespace orvel::sim {
namespace rj = rapidjson;

std::map<std::string, std::set<std::string>> defaultLibraries() {
  return {
      {kSkyLightPath,
       {"SLPSPostEventRecordTo", "SLSMainConnectionID", "SLSPackagesEnableWindowOcclusionNotifications",
        "SLSHWCaptureWindowList", "SLEventPostToPid", "SLEventSetIntegerValueField", "CGEventSetWindowLocation"}},
      {kAppServicesPath, {"GetProcessForPID"}},
  };
}

namespace {

// Walks one JSON object, remembering where it is so that every fault names its place.
class Fields {
 public:
  Fields(const rj::Value& object, std::string path, std::string& error)
      : object_(object), path_(std::move(path)), error_(error) {}

  bool isObject() {
    if (object_.IsObject()) return true;
    return fail(path_, "expected an object");
  }
  // Rejects keys outside the list, so that a misspelt key is an error rather than ignored.
  bool only(std::initializer_list<const char*> allowed) {
    for (auto& m : object_.GetObject()) {
      bool known = false;
      for (const char* k : allowed) known = known || m.name == k;
      if (!known) return fail(at(m.name.GetString()), "unknown key");
    }
    return true;
  }
  const rj::Value* find(const char* key) const {
    auto it = object_.FindMember(key);
    return it == object_.MemberEnd() ? nullptr : &it->value;
  }
  std::string at(const std::string& key) const { return path_.empty() ? key : path_ + "." + key; }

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
    out = v->GetString();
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
    out = v->GetString();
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
  bool strings(const char* key, std::vector<std::string>& out) {
    const rj::Value* v = find(key);
    if (!v) return true;
    if (!v->IsArray()) return fail(at(key), "expected an array of strings");
    out.clear();
    for (auto& s : v->GetArray()) {
      if (!s.IsString()) return fail(at(key), "expected an array of strings");
      out.emplace_back(s.GetString());
    }
    return true;
  }

  bool fail(const std::string& where, const std::string& what) {
    error_ = where + ": " + what;
    return false;
  }

 private:
  const rj::Value& object_;
  std::string path_;
  std::string& error_;
};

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
constexpr Shortcut kTextShortcuts[] = {
    {"role", "AXRole"},
    {"subrole", "AXSubrole"},
    {"title", "AXTitle"},
    {"description", "AXDescription"},
    {"placeholder", "AXPlaceholderValue"},
    {"identifier", "AXIdentifier"},
};
constexpr Shortcut kBoolShortcuts[] = {
    {"enabled", "AXEnabled"},
    {"focused", "AXFocused"},
    {"selected", "AXSelected"},
    {"minimized", "AXMinimized"},
};

// First pass: makes the element and its descendants, so that references can name any of them.
bool declareElement(const rj::Value& json, const std::string& path, Desktop& desktop, SimApp& app,
                    std::uint64_t parent, std::size_t index, std::uint64_t& serial, std::string& error) {
  Fields f(json, path, error);
  if (!f.isObject()) return false;
  serial = desktop.nextSerial++;
  SimElement element;
  element.parent = parent;
  if (!f.text("id", element.id)) return false;
  if (element.id.empty()) element.id = "e" + std::to_string(serial);
  if (app.ids.count(element.id)) return f.fail(f.at("id"), "another element of this app has the id \"" + element.id + "\"");
  app.ids[element.id] = serial;
  if (parent) {
    auto& siblings = app.elements[parent].children;
    siblings.insert(siblings.begin() + static_cast<long>(std::min(index, siblings.size())), serial);
  }
  app.elements.emplace(serial, std::move(element));
  if (const rj::Value* children = f.find("children")) {
    if (!children->IsArray()) return f.fail(f.at("children"), "expected an array of elements");
    for (rj::SizeType i = 0; i < children->Size(); ++i) {
      std::uint64_t child = 0;
      if (!declareElement((*children)[i], f.at("children") + "[" + std::to_string(i) + "]", desktop, app, serial,
                          i, child, error)) {
        return false;
      }
    }
  }
  return true;
}

// Second pass: fills in attributes, actions and settable attributes.
bool fillElement(const rj::Value& json, const std::string& path, SimApp& app, std::uint64_t serial,
                 std::string& error) {
  Fields f(json, path, error);
  if (!f.only({"id", "role", "subrole", "title", "value", "description", "placeholder", "identifier", "url",
               "frame", "enabled", "focused", "selected", "minimized", "windowNumber", "attrs", "actions",
               "settable", "children"})) {
    return false;
  }
  SimElement& element = app.elements[serial];
  pid_t pid = app.info.pid;
  RefResolver resolve = [&app, pid](const std::string& id) -> std::optional<ElementRef> {
    auto it = app.ids.find(id);
    if (it == app.ids.end()) return std::nullopt;
    return simElement(pid, it->second);
  };
  for (const Shortcut& s : kTextShortcuts) {
    std::string text;
    if (!f.text(s.key, text)) return false;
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
  if (const rj::Value* v = f.find("windowNumber")) {
    if (!v->IsUint()) return f.fail(f.at("windowNumber"), "expected a window number");
    element.windowNumber = v->GetUint();
  }
  if (const rj::Value* attrs = f.find("attrs")) {
    if (!attrs->IsObject()) return f.fail(f.at("attrs"), "expected an object of attributes");
    for (auto& m : attrs->GetObject()) {
      std::string what;
      auto value = valueFromJson(m.value, resolve, what);
      if (!value) return f.fail(f.at("attrs") + "." + m.name.GetString(), what);
      element.attrs[m.name.GetString()] = *value;
    }
  }
  std::vector<std::string> settable;
  if (!f.strings("actions", element.actions) || !f.strings("settable", settable)) return false;
  element.settable.insert(settable.begin(), settable.end());
  if (const rj::Value* children = f.find("children")) {
    for (rj::SizeType i = 0; i < children->Size(); ++i) {
      if (!fillElement((*children)[i], f.at("children") + "[" + std::to_string(i) + "]", app,
                       element.children[i], error)) {
        return false;
      }
    }
  }
  return true;
}

bool loadAppAt(const rj::Value& json, const std::string& path, double now, Desktop& desktop, std::string& error) {
  Fields f(json, path, error);
  if (!f.isObject() || !f.only({"pid", "name", "bundleId", "bundlePath", "policy", "active", "hidden",
                                "terminated", "answering", "ax", "executable", "listedAfterMs"})) {
    return false;
  }
  SimApp app;
  const rj::Value* pid = f.find("pid");
  if (!pid) return f.fail(f.at("pid"), "missing");
  if (pid->IsString() && std::string(pid->GetString()) == "parent") {
    app.info.pid = getppid();  // the desktop app that started the helper
  } else if (pid->IsInt() && pid->GetInt() > 0) {
    app.info.pid = pid->GetInt();
  } else {
    return f.fail(f.at("pid"), "expected a process id above 0 or \"parent\"");
  }
  if (desktop.app(app.info.pid)) return f.fail(f.at("pid"), "another app has this process id");
  std::string policy = "regular";
  if (!f.optionalText("name", app.info.localizedName) || !f.optionalText("bundleId", app.info.bundleIdentifier) ||
      !f.optionalText("bundlePath", app.info.bundlePath) || !f.text("policy", policy) ||
      !f.boolean("active", app.info.active) || !f.boolean("hidden", app.info.hidden) ||
      !f.boolean("terminated", app.info.terminated) || !f.boolean("answering", app.answering)) {
    return false;
  }
  std::string executable;
  double listedAfterMs = 0;
  if (!f.text("executable", executable) || !f.number("listedAfterMs", listedAfterMs)) return false;
  if (f.find("executable")) app.executable = executable;
  app.listedAt = listedAfterMs > 0 ? now + listedAfterMs / 1000 : 0;
  if (policy == "regular") app.info.activationPolicy = ActivationPolicy::Regular;
  else if (policy == "accessory") app.info.activationPolicy = ActivationPolicy::Accessory;
  else if (policy == "prohibited") app.info.activationPolicy = ActivationPolicy::Prohibited;
  else return f.fail(f.at("policy"), "expected \"regular\", \"accessory\" or \"prohibited\"");

  static const rj::Value kEmptyObject(rj::kObjectType);
  const rj::Value* ax = f.find("ax");
  const rj::Value& root = ax ? *ax : kEmptyObject;
  desktop.apps.push_back(std::move(app));
  SimApp& added = desktop.apps.back();
  std::string rootPath = f.at("ax");
  if (!declareElement(root, rootPath, desktop, added, 0, 0, added.root, error) ||
      !fillElement(root, rootPath, added, added.root, error)) {
    return false;
  }
  ValueDict& attrs = added.elements[added.root].attrs;
  attrs.try_emplace("AXRole", Value::string("AXApplication"));
  if (added.info.localizedName) attrs.try_emplace("AXTitle", Value::string(*added.info.localizedName));
  return true;
}

bool loadWindowAt(const rj::Value& json, const std::string& path, SimWindow& w, std::string& error) {
  Fields f(json, path, error);
  if (!f.isObject() || !f.only({"number", "owner", "ownerName", "layer", "bounds", "alpha", "title", "name",
                                "onScreen"})) {
    return false;
  }
  const rj::Value* owner = f.find("owner");
  if (owner && owner->IsString() && std::string(owner->GetString()) == "parent") {
    w.owner = getppid();
  } else if (!f.integer("owner", w.owner, true)) {
    return false;
  }
  if (!f.integer("number", w.number, true) ||
      !f.optionalText("ownerName", w.ownerName) || !f.integer("layer", w.layer) || !f.number("alpha", w.alpha) ||
      !f.boolean("onScreen", w.onScreen)) {
    return false;
  }
  if (const rj::Value* b = f.find("bounds"); b && b->IsNull()) {
    w.bounds.reset();  // bounds that do not parse
  } else {
    if (!f.rect("bounds", w.bounds)) return false;
    if (!b) return f.fail(f.at("bounds"), "missing");
  }
  std::string title;
  if (!f.text("title", title)) return false;
  if (f.find("title")) w.name = Value::string(title);
  if (const rj::Value* name = f.find("name")) {
    std::string what;
    auto value = valueFromJson(*name, [](const std::string&) { return std::nullopt; }, what);
    if (!value) return f.fail(f.at("name"), what);
    w.name = *value;
  }
  return true;
}

bool loadDisplay(const rj::Value& json, const std::string& path, SimDisplay& d, std::string& error) {
  Fields f(json, path, error);
  if (!f.isObject() || !f.only({"id", "bounds", "pixelWidth", "main", "visible"})) return false;
  std::optional<Rect> bounds;
  if (!f.integer("id", d.id, true) || !f.rect("bounds", bounds) || !f.boolean("main", d.main) ||
      !f.rect("visible", d.visible)) {
    return false;
  }
  if (!bounds) return f.fail(f.at("bounds"), "missing");
  d.bounds = *bounds;
  if (const rj::Value* px = f.find("pixelWidth"); px && !px->IsNull()) {
    if (!px->IsUint()) return f.fail(f.at("pixelWidth"), "expected a pixel count or null");
    d.pixelWidth = px->GetUint();
  } else if (!px) {
    d.pixelWidth = static_cast<std::size_t>(d.bounds.width * 2);
  }
  return true;
}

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
    Value plist = plistFromJson(*dict);
    (std::string(key) == "info" ? b.info : b.localizedInfo) = *plist.asDictionary();
  }
  if (const rj::Value* strings = f.find("strings")) {
    if (!strings->IsObject()) return f.fail(f.at("strings"), "expected an object of localizations");
    for (auto& m : strings->GetObject()) b.strings[m.name.GetString()] = plistFromJson(m.value);
  }
  if (const rj::Value* loctable = f.find("loctable")) b.loctable = plistFromJson(*loctable);
  if (!b.bundleId) {
    auto id = b.info.find("CFBundleIdentifier");
    if (id != b.info.end() && id->second.asString()) b.bundleId = *id->second.asString();
  }
  return true;
}

}  // namespace

bool applySystemFacts(const rj::Value& json, double now, SystemFacts& s, std::string& error) {
  Fields f(json, "system", error);
  if (!f.isObject() || !f.only({"os", "accessibility", "screenRecording", "session", "idleSeconds",
                                "privateWindowGetter", "libraries", "languages", "home", "windowList", "automation",
                                "defaultBrowser", "wallClockOffset"})) {
    return false;
  }
  std::string os;
  if (!f.text("os", os)) return false;
  if (f.find("os") && !parseVersion(os, s.os)) return f.fail(f.at("os"), "expected a version such as \"14.5\"");
  double idle = -1;
  if (!f.boolean("accessibility", s.accessibility) || !f.boolean("screenRecording", s.screenRecording) ||
      !f.number("idleSeconds", idle) || !f.boolean("privateWindowGetter", s.privateWindowGetter) ||
      !f.strings("languages", s.languages) || !f.text("home", s.home) ||
      !f.boolean("windowList", s.windowListAvailable) || !f.number("wallClockOffset", s.wallClockOffset)) {
    return false;
  }
  if (idle >= 0) s.lastInputTime = now - idle;
  else if (f.find("idleSeconds")) return f.fail(f.at("idleSeconds"), "expected seconds of 0 or more");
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
  if (!f.text("defaultBrowser", browser)) return false;
  if (f.find("defaultBrowser")) s.defaultBrowser = browser;
  if (const rj::Value* automation = f.find("automation")) {
    if (!automation->IsObject()) return f.fail(f.at("automation"), "expected an object of bundle ids");
    for (auto& m : automation->GetObject()) {
      std::string state = m.value.IsString() ? m.value.GetString() : "";
      if (state != "granted" && state != "denied" && state != "undetermined") {
        return f.fail(f.at("automation") + "." + m.name.GetString(),
                      "expected \"granted\", \"denied\" or \"undetermined\"");
      }
      s.automation[m.name.GetString()] = state;
    }
  }
  if (const rj::Value* libs = f.find("libraries")) {
    if (!libs->IsObject()) return f.fail(f.at("libraries"), "expected an object of library paths");
    s.libraries.clear();
    for (auto& m : libs->GetObject()) {
      std::vector<std::string> symbols;
      Fields lf(*libs, f.at("libraries"), error);
      if (!lf.strings(m.name.GetString(), symbols)) return false;
      s.libraries[m.name.GetString()] = {symbols.begin(), symbols.end()};
    }
  }
  return true;
}

bool loadApp(const rj::Value& json, double now, Desktop& desktop, std::string& error) {
  std::size_t before = desktop.apps.size();
  if (loadAppAt(json, "app", now, desktop, error)) return true;
  if (desktop.apps.size() > before) desktop.apps.pop_back();
  return false;
}

bool loadWindow(const rj::Value& json, SimWindow& out, std::string& error) {
  return loadWindowAt(json, "window", out, error);
}

bool loadElementInto(const rj::Value& json, Desktop& desktop, SimApp& app, std::uint64_t parent, std::size_t index,
                     std::string& error) {
  std::uint64_t serial = 0;
  if (!declareElement(json, "element", desktop, app, parent, index, serial, error)) return false;
  return fillElement(json, "element", app, serial, error);
}

bool loadSceneJson(const rj::Value& scene, double now, Desktop& out, std::string& error) {
  Desktop d;
  d.system.libraries = defaultLibraries();
  d.system.lastInputTime = now - 60;
  Fields f(scene, "", error);
  if (!f.isObject() ||
      !f.only({"system", "displays", "apps", "windows", "bundles", "folders", "processes", "quitRequests"})) {
    return false;
  }
  if (const rj::Value* system = f.find("system")) {
    if (!applySystemFacts(*system, now, d.system, error)) return false;
  }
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
  std::vector<std::string> folders;
  ok = ok && f.strings("folders", folders);
  d.folders.insert(folders.begin(), folders.end());
  if (const rj::Value* bundles = f.find("bundles"); ok && bundles) {
    if (!bundles->IsObject()) return f.fail("bundles", "expected an object of bundle paths");
    for (auto& m : bundles->GetObject()) {
      SimBundle bundle;
      if (!loadBundle(m.value, std::string("bundles.") + m.name.GetString(), bundle, error)) return false;
      d.bundles[m.name.GetString()] = std::move(bundle);
    }
  }
  if (!ok) return false;
  if (!d.displays.empty()) {
    int mains = 0;
    for (auto& display : d.displays) mains += display.main ? 1 : 0;
    if (mains == 0) d.displays.front().main = true;
    if (mains > 1) return f.fail("displays", "more than one display is marked main");
  }
  out = std::move(d);
  return true;
}

bool loadScene(std::string_view text, double now, Desktop& out, std::string& error) {
  rj::Document doc;
  doc.Parse(text.data(), text.size());
  if (doc.HasParseError()) {
    std::size_t offset = doc.GetErrorOffset();
    std::size_t line = 1, column = 1;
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
