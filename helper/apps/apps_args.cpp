/*
 * Copies the installed flag into AppsArgs; no other member is read.
 */
#include "apps/apps_args.h"

#include "job/request_args.h"

namespace orvel {

AppsArgs readAppsArgs(const rapidjson::Value& args) { return AppsArgs{truthy(args, "installed")}; }

}  // namespace orvel
