/*
 * Builds the apps command's reply: each regular running application other than Orvel with its
 * windows, then the active displays, then the installed list when it is asked for. Both window
 * lists are read once, up front. On-screen windows are listed first, then off-screen ones that the
 * application's accessibility tree also names. One Unanswered record is shared by every title and
 * window-number read in the command.
 */
#include "apps/apps_command.h"

#include <set>

#include "apps/app_refs.h"
#include "apps/apps_args.h"
#include "apps/guards.h"
#include "ax/readers.h"
#include "ax/windows.h"
#include "platform/accessibility.h"
#include "platform/ax_names.h"
#include "platform/system_facts.h"
#include "platform/workspace.h"

namespace orvel {
namespace rj = rapidjson;

rj::Value frameArray(const Rect& frame, rj::Document::AllocatorType& a) {
  rj::Value array(rj::kArrayType);
  // The order is x, y, width, height, for example [0, 25, 800, 600].
  array.PushBack(frame.x, a).PushBack(frame.y, a).PushBack(frame.width, a).PushBack(frame.height, a);
  return array;
}

rj::Value windowEntry(const WindowRecord& record, const ElementRef& app, bool onScreen, bool trusted,
                      Unanswered& unanswered, rj::Document::AllocatorType& a) {
  Rect bounds = record.bounds.value_or(Rect{});
  std::string title;
  // The window list's own name is preferred. Only without one, and with accessibility trust, is
  // the application asked for the window at these bounds.
  if (auto name = axString(record.name)) {
    title = *name;
  } else if (app && trusted) {
    title = axString(axAttribute(axWindow(app, bounds, unanswered), kAXTitleAttribute, unanswered)).value_or("");
  }
  std::uint32_t display = 0;
  // The display is the one holding the window's centre; a window centred outside every display is
  // given the main display.
  auto displays = windowServer().cgGetDisplaysWithPoint(bounds.center(), 1);
  display = displays && !displays->empty() ? displays->front() : windowServer().cgMainDisplayID();
  rj::Value entry(rj::kObjectType);
  // A record without a number reports 0.
  entry.AddMember("number", record.number.value_or(0), a);
  entry.AddMember("title", rj::Value(title.c_str(), a), a);
  entry.AddMember("frame", frameArray(bounds, a), a);
  entry.AddMember("display", display, a);
  if (!onScreen) entry.AddMember("offScreen", true, a);
  return entry;
}

Result cmdApps(const rj::Value& args, ErrorValue&) {
  const AppsArgs request = readAppsArgs(args);
  rj::Document result(rj::kObjectType);
  auto& a = result.GetAllocator();
  std::vector<WindowRecord> onScreen = layerZeroWindows(kWindowListOnScreenOnly);
  std::vector<WindowRecord> all = layerZeroWindows(kWindowListAll);
  bool trusted = systemFacts().axIsProcessTrusted();
  // An application that lets one call time out is not asked again during this command, so that
  // its windows do not cost a messaging timeout each.
  Unanswered unanswered;

  rj::Value apps(rj::kArrayType);
  for (const auto& app : workspace().runningApplications()) {
    // Accessory and background apps, terminated ones and Orvel's own processes are left out.
    if (app.activationPolicy != ActivationPolicy::Regular || app.terminated || isOrvelPid(app.pid)) continue;
    rj::Value entry = appRef(app, a);
    entry.AddMember("hidden", app.hidden, a);
    ElementRef element = accessibility().axCreateApplication(app.pid);
    rj::Value windows(rj::kArrayType);
    std::set<std::uint32_t> listed;
    for (const auto& record : onScreen) {
      if (record.ownerPid != app.pid) continue;
      windows.PushBack(windowEntry(record, element, true, trusted, unanswered, a), a);
      // Noted so that the off-screen pass below does not list the same window twice.
      listed.insert(record.number.value_or(0));
    }
    // Windows off screen (minimized, on another space) only when the app's own tree lists them.
    std::set<std::uint32_t> accessible = trusted ? axWindowNumbers(app.pid, unanswered) : std::set<std::uint32_t>{};
    for (const auto& record : all) {
      if (record.ownerPid != app.pid) continue;
      std::uint32_t number = record.number.value_or(0);
      if (accessible.count(number) && !listed.count(number)) {
        windows.PushBack(windowEntry(record, element, false, trusted, unanswered, a), a);
      }
    }
    entry.AddMember("windows", windows, a);
    apps.PushBack(entry, a);
  }
  result.AddMember("apps", apps, a);

  rj::Value displays(rj::kArrayType);
  // At most 16 displays are asked for. A failed query leaves "displays" as an empty array, still
  // present in the reply.
  if (auto ids = windowServer().cgGetActiveDisplayList(16)) {
    std::uint32_t main = windowServer().cgMainDisplayID();
    for (std::uint32_t id : *ids) {
      rj::Value display(rj::kObjectType);
      display.AddMember("id", id, a);
      display.AddMember("frame", frameArray(windowServer().cgDisplayBounds(id), a), a);
      display.AddMember("main", id == main, a);
      displays.PushBack(display, a);
    }
  }
  result.AddMember("displays", displays, a);

  if (request.installed) {
    rj::Value list(rj::kArrayType);
    // Only each entry's name and bundle identifier are sent; the byName map is not used here.
    for (const auto& app : installedIndex().list) {
      rj::Value item(rj::kObjectType);
      item.AddMember("name", rj::Value(app.name.c_str(), a), a);
      item.AddMember("bundleId", rj::Value(app.bundleId.c_str(), a), a);
      list.PushBack(item, a);
    }
    result.AddMember("installed", list, a);
  }
  return result;
}

}  // namespace orvel
