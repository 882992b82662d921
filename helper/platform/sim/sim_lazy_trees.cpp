// Applications that build their accessibility tree, or the web content inside it, only when
// asked: what a window lists as its children depends on whether the tree was asked for, on the
// time, and for web content on whether the application believes its window can be seen.
#include "platform/sim/sim_lazy_trees.h"

#include <algorithm>
#include <cctype>

#include "platform/sim/json_text.h"
#include "platform/sim/sim_platform.h"

namespace orvel::sim {
namespace rj = rapidjson;

namespace {

bool roleIs(const SimElement& e, std::string_view role) {
  auto it = e.attrs.find("AXRole");
  return it != e.attrs.end() && it->second.asString() && *it->second.asString() == role;
}

const SimElement* elementIn(const SimApp& app, std::uint64_t serial) {
  auto it = app.elements.find(serial);
  return it == app.elements.end() ? nullptr : &it->second;
}

// Whether the rectangles together cover every point of `area`: the plane is cut along every
// edge, and each resulting cell inside the area must lie in some rectangle.
bool covers(const std::vector<Rect>& rects, const Rect& area) {
  if (area.width <= 0 || area.height <= 0) return true;
  std::vector<double> xs{area.x, area.x + area.width}, ys{area.y, area.y + area.height};
  for (const Rect& r : rects) {
    for (double x : {r.x, r.x + r.width}) {
      if (x > area.x && x < area.x + area.width) xs.push_back(x);
    }
    for (double y : {r.y, r.y + r.height}) {
      if (y > area.y && y < area.y + area.height) ys.push_back(y);
    }
  }
  std::sort(xs.begin(), xs.end());
  std::sort(ys.begin(), ys.end());
  for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
    for (std::size_t j = 0; j + 1 < ys.size(); ++j) {
      if (xs[i] == xs[i + 1] || ys[j] == ys[j + 1]) continue;
      Point centre{(xs[i] + xs[i + 1]) / 2, (ys[j] + ys[j + 1]) / 2};
      bool inside = std::any_of(rects.begin(), rects.end(), [&](const Rect& r) { return r.contains(centre); });
      if (!inside) return false;
    }
  }
  return true;
}

}  // namespace

bool bundleHasWebEngine(const Desktop& desktop, const SimApp& app) {
  if (!app.info.bundlePath) return false;
  auto bundle = desktop.bundles.find(*app.info.bundlePath);
  if (bundle == desktop.bundles.end()) return false;
  for (std::string name : bundle->second.frameworks) {
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (name.find("chrom") != std::string::npos || name.find("electron") != std::string::npos ||
        name.find("cef") != std::string::npos) {
      return true;
    }
  }
  return false;
}

const SimWindow* SimPlatform::serverWindowOf(const SimApp& app, std::uint64_t windowSerial) {
  const SimElement* e = elementIn(app, windowSerial);
  if (!e) return nullptr;
  if (e->windowNumber) return desktop_.window(e->windowNumber);
  // Without a number the window server's window with the same title stands for it, as in drawing.
  auto title = e->attrs.find("AXTitle");
  if (title == e->attrs.end() || !title->second.asString()) return nullptr;
  for (const SimWindow& w : desktop_.windows) {
    if (w.owner == app.info.pid && w.name.asString() && *w.name.asString() == *title->second.asString()) return &w;
  }
  return nullptr;
}

bool SimPlatform::coveredForApp(const SimApp& app, std::uint64_t windowSerial) {
  if (app.info.hidden) return true;
  const SimElement* e = elementIn(app, windowSerial);
  if (!e) return false;
  auto minimized = e->attrs.find("AXMinimized");
  if (minimized != e->attrs.end() && minimized->second.truthy()) return true;
  const SimWindow* w = serverWindowOf(app, windowSerial);
  if (!w) return false;  // nothing the window server could say about it
  if (!w->onScreen) return true;
  if (!w->bounds) return false;
  // With its occlusion notifications off the application is never told its window is covered.
  if (!w->occlusionNotifications) return false;
  std::vector<Rect> above;
  for (const SimWindow& other : desktop_.windows) {
    if (&other == w) break;
    if (other.onScreen && other.layer == 0 && other.alpha > 0 && other.bounds) above.push_back(*other.bounds);
  }
  return covers(above, *w->bounds);
}

const std::vector<std::uint64_t>& SimPlatform::listedChildren(SimApp& app, std::uint64_t serial,
                                                              const SimElement& element,
                                                              std::vector<std::uint64_t>& filtered) {
  static const std::vector<std::uint64_t> kNone;
  SimLaziness& lazy = app.lazy;
  if (!lazy.tree.empty() && element.parent == app.root && roleIs(element, "AXWindow")) {
    double now = mediaTime();
    if (!lazy.treeAt) {
      if (lazy.tree == "touch") lazy.treeAt = now + lazy.treeAfterMs / 1000;
      return kNone;
    }
    if (now < *lazy.treeAt) return kNone;
  }
  // Without a bundle there is no web engine: skip looking at every child's role.
  if (!app.info.bundlePath) return element.children;
  auto pendingWebArea = [&](std::uint64_t child) {
    const SimElement* c = elementIn(app, child);
    return c && roleIs(*c, "AXWebArea") && !lazy.webShown.count(child);
  };
  if (std::none_of(element.children.begin(), element.children.end(), pendingWebArea)) return element.children;
  if (!bundleHasWebEngine(desktop_, app)) return element.children;
  std::uint64_t window = serial;
  for (const SimElement* e = &element; e && !roleIs(*e, "AXWindow"); e = elementIn(app, window)) {
    window = e->parent;
  }
  bool covered = coveredForApp(app, window);
  double now = mediaTime();
  filtered.clear();
  for (auto child : element.children) {
    if (pendingWebArea(child)) {
      if (covered) continue;  // the engine renders nothing for a window it believes hidden
      auto at = lazy.webAt.try_emplace(child, now + lazy.webAfterMs / 1000).first;
      if (now < at->second) continue;
      lazy.webShown.insert(child);
    }
    filtered.push_back(child);
  }
  return filtered;
}

bool SimPlatform::lazyAttributeWrite(SimApp& app, std::uint64_t serial, const std::string& attribute,
                                     const Value& value) {
  if (serial != app.root || (attribute != "AXManualAccessibility" && attribute != "AXEnhancedUserInterface")) {
    return false;
  }
  if (app.lazy.tree.empty() && !bundleHasWebEngine(desktop_, app)) return false;
  app.elements.at(serial).attrs[attribute] = Value::boolean(value.truthy());
  if (app.lazy.tree == "attribute" && value.truthy() && !app.lazy.treeAt) {
    app.lazy.treeAt = mediaTime() + app.lazy.treeAfterMs / 1000;
  }
  return true;
}

bool loadLaziness(const rj::Value& appJson, const std::string& path, SimLaziness& out, std::string& error) {
  auto fail = [&](const char* key, const char* what) {
    error = path + "." + key + ": " + what;
    return false;
  };
  if (auto it = appJson.FindMember("lazyTree"); it != appJson.MemberEnd()) {
    std::string tree = it->value.IsString() ? jsonString(it->value) : "?";
    if (tree != "attribute" && tree != "touch") return fail("lazyTree", "expected \"attribute\" or \"touch\"");
    out.tree = tree;
  }
  for (auto [key, target] : {std::pair{"lazyTreeAfterMs", &out.treeAfterMs}, {"webContentAfterMs", &out.webAfterMs}}) {
    auto it = appJson.FindMember(key);
    if (it == appJson.MemberEnd()) continue;
    if (!it->value.IsNumber() || it->value.GetDouble() < 0) return fail(key, "expected milliseconds of 0 or more");
    *target = it->value.GetDouble();
  }
  return true;
}

void lazinessToJson(const SimLaziness& lazy, rj::Value& entry, rj::Document::AllocatorType& a) {
  if (!lazy.tree.empty() && !lazy.treeAt) {
    entry.AddMember("lazyTree", rj::Value(lazy.tree.c_str(), a), a);
    entry.AddMember("lazyTreeAfterMs", lazy.treeAfterMs, a);
  }
  if (lazy.webAfterMs > 0) entry.AddMember("webContentAfterMs", lazy.webAfterMs, a);
}

}  // namespace orvel::sim
