// front-window: the frontmost ordinary window of another application, as one JSON line.

#include <optional>

#include <rapidjson/document.h>

#include "platform/json_string.h"
#include "platform/text.h"
#include "platform/window_server.h"
#include "platform/workspace.h"
#include "service/cli.h"
#include "service/tools/tool_values.h"

namespace orvel {
namespace rj = rapidjson;

int toolFrontWindow(const Arguments& args) {
  std::optional<pid_t> excluded = pidArgument(args[0]);  // nullopt: names no process, excludes nothing
  auto list = windowServer().cgWindowListCopyWindowInfo(kWindowListOnScreenOnly | kWindowListExcludeDesktopElements, 0);
  if (!list) return 5;
  for (const auto& record : *list) {
    if (record.layer != 0 || !(record.alpha.value_or(0) > 0.01)) continue;
    pid_t owner = record.ownerPid.value_or(0);
    const Rect* bounds = readableBounds(record.bounds);  // infinite or NaN bounds count as unreadable
    if (owner == excluded || !bounds) continue;
    if (bounds->width < 120 || bounds->height < 80) continue;
    auto app = workspace().runningApplication(owner);
    if (!app || app->activationPolicy == ActivationPolicy::Prohibited) continue;

    rj::Document out(rj::kObjectType);
    auto& a = out.GetAllocator();
    // Names and titles come from other applications: bytes that are not valid text become U+FFFD,
    // so that the record always prints.
    std::string name = validUtf8(app->localizedName.value_or(record.ownerName.value_or("")));
    std::string bundleId = validUtf8(app->bundleIdentifier.value_or(""));
    const std::string* title = record.name.asString();  // a text value: already valid
    out.AddMember("windowId", record.number.value_or(0), a);
    out.AddMember("pid", owner, a);
    out.AddMember("app", stringValue(name, a), a);
    out.AddMember("bundleId", stringValue(bundleId, a), a);
    out.AddMember("title", stringValue(title ? *title : std::string(), a), a);
    out.AddMember("x", bounds->x, a);
    out.AddMember("y", bounds->y, a);
    out.AddMember("width", bounds->width, a);
    out.AddMember("height", bounds->height, a);
    return printJsonLine(out) ? 0 : 5;  // every part is finite and valid text: 5 cannot happen
  }
  return 5;
}

}  // namespace orvel
