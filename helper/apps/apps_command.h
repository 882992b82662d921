// The apps command: the running applications the user works with, their windows, the displays,
// and on request the installed applications.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ax/readers.h"
#include "job/handler.h"
#include "platform/window_server.h"

namespace orvel {

Result cmdApps(const rapidjson::Value& args, ErrorValue& err);

rapidjson::Value frameArray(const Rect& frame, rapidjson::Document::AllocatorType& allocator);
// One window of the list; a window the list gives no name reads its title from the application,
// unless `unanswered` says the application already let a call time out during this command.
rapidjson::Value windowEntry(const WindowRecord& record, const ElementRef& app, bool onScreen, bool trusted,
                             Unanswered& unanswered, rapidjson::Document::AllocatorType& allocator);

struct InstalledApp {
  std::string name;
  std::string bundleId;
};
struct InstalledIndex {
  std::vector<InstalledApp> list;                // in scan order
  std::map<std::string, std::string> byName;     // lower-cased name or bundle id → bundle id
};
// The installed applications, found once per process in the four application folders.
const InstalledIndex& installedIndex();
InstalledIndex buildInstalledIndex();
void indexApp(const std::string& bundlePath, InstalledIndex& index);

}  // namespace orvel
