// front-window: the frontmost ordinary window of another application, as one JSON line.
#include <cstdio>
#include <cstdlib>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "platform/window_server.h"
#include "platform/workspace.h"
#include "service/cli.h"

namespace orvel {
namespace rj = rapidjson;

int toolFrontWindow(const Arguments& args) {
  pid_t excluded = static_cast<pid_t>(std::strtol(args[0].c_str(), nullptr, 10));
  auto list = windowServer().cgWindowListCopyWindowInfo(kWindowListOnScreenOnly | kWindowListExcludeDesktopElements, 0);
  if (!list) return 5;
  for (const auto& record : *list) {
    if (record.layer != 0 || !(record.alpha.value_or(0) > 0.01)) continue;
    pid_t owner = record.ownerPid.value_or(0);
    if (owner == excluded || !record.bounds) continue;
    if (record.bounds->width < 120 || record.bounds->height < 80) continue;
    auto app = workspace().runningApplication(owner);
    if (!app || app->activationPolicy == ActivationPolicy::Prohibited) continue;

    rj::Document out(rj::kObjectType);
    auto& a = out.GetAllocator();
    std::string name = app->localizedName.value_or(record.ownerName.value_or(""));
    const std::string* title = record.name.asString();
    out.AddMember("windowId", record.number.value_or(0), a);
    out.AddMember("pid", owner, a);
    out.AddMember("app", rj::Value(name.c_str(), a), a);
    out.AddMember("bundleId", rj::Value(app->bundleIdentifier.value_or("").c_str(), a), a);
    out.AddMember("title", rj::Value(title ? title->c_str() : "", a), a);
    out.AddMember("x", record.bounds->x, a);
    out.AddMember("y", record.bounds->y, a);
    out.AddMember("width", record.bounds->width, a);
    out.AddMember("height", record.bounds->height, a);
    rj::StringBuffer buffer;
    rj::Writer<rj::StringBuffer> writer(buffer);
    out.Accept(writer);
    std::printf("%s\n", buffer.GetString());
    return 0;
  }
  return 5;
}

}  // namespace orvel
