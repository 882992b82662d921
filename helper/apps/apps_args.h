// The arguments of an apps request, read once at the command's edge into checked fields.
//
// Contract: a pure function of the request's arguments (owned by the caller, read during the call
// only); any thread; never blocks. A member of the wrong JSON type counts as absent.
#pragma once

#include <rapidjson/document.h>

namespace orvel {

struct AppsArgs {
  bool installed = false;  // `installed`: true, or a number other than 0, adds the installed list
};

AppsArgs readAppsArgs(const rapidjson::Value& args);

}  // namespace orvel
