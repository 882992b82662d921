// Every background route declines, sending nothing, when the system or a symbol it needs is missing.
#include <gtest/gtest.h>

#include <set>

#include "input/sky.h"
#include "support/sim_fixture.h"

namespace orvel::test {
namespace {

constexpr const char* kSkyLight = "/System/Library/PrivateFrameworks/SkyLight.framework/SkyLight";
constexpr const char* kAppServices = "/System/Library/Frameworks/ApplicationServices.framework/ApplicationServices";
const std::set<std::string> kAll = {"SLPSPostEventRecordTo",
                                    "SLSMainConnectionID",
                                    "SLSPackagesEnableWindowOcclusionNotifications",
                                    "SLSHWCaptureWindowList",
                                    "SLEventPostToPid",
                                    "SLEventSetIntegerValueField",
                                    "CGEventSetWindowLocation",
                                    "GetProcessForPID"};

// A background editor on `os`, with every private symbol but `missing`.
std::string scene(const std::string& os, const std::string& missing) {
  std::string sky, app;
  for (const std::string& symbol : kAll) {
    if (symbol == missing) continue;
    std::string& list = symbol == "GetProcessForPID" ? app : sky;
    list += (list.empty() ? "\"" : ",\"") + symbol + "\"";
  }
  return R"({"system": {"os": ")" + os + R"(", "libraries": {")" + kSkyLight + R"(": [)" + sky + R"(], ")" +
         kAppServices + R"(": [)" + app + R"(]}},
    "apps": [{"pid": 10, "name": "Editor"}, {"pid": 20, "name": "Other", "active": true}],
    "windows": [{"number": 501, "owner": 10, "bounds": [100, 50, 400, 300]}]})";
}

TEST(SkyRoutes, EachRouteDeclinesWithoutTheSystemOrTheSymbolsItNeeds) {
  struct Case {
    std::string os, missing;
    bool focus, click;
    int keepVisible;
  };
  const Case cases[] = {
      {"26.0", "", true, true, kKeepVisiblePinned},
      {"27.3", "", true, true, kKeepVisiblePinned},
      {"14.5", "", false, false, kKeepVisibleUnavailable},
      {"15.2", "", false, false, kKeepVisibleUnavailable},
      {"28.0", "", false, false, kKeepVisibleUnavailable},
      {"26.0", "SLPSPostEventRecordTo", false, false, kKeepVisiblePinned},
      {"26.0", "GetProcessForPID", false, false, kKeepVisiblePinned},
      {"26.0", "SLEventPostToPid", true, false, kKeepVisiblePinned},
      {"26.0", "SLEventSetIntegerValueField", true, false, kKeepVisiblePinned},
      {"26.0", "CGEventSetWindowLocation", true, false, kKeepVisiblePinned},
      {"26.0", "SLSMainConnectionID", true, true, kKeepVisibleUnavailable},
      {"26.0", "SLSPackagesEnableWindowOcclusionNotifications", true, true, kKeepVisibleUnavailable},
  };
  for (const Case& c : cases) {
    std::string name = "macOS " + c.os + (c.missing.empty() ? "" : " without " + c.missing);
    auto& sim = useScene(scene(c.os, c.missing));
    EXPECT_EQ(skyFocusAvailable(), c.focus) << name;
    EXPECT_EQ(skyFocusBegin(10, 501), c.focus) << name;
    skyFocusEnd(10, 501);
    EXPECT_EQ(sim.takePostedRecords().size(), c.focus ? 4u : 0u) << name;

    EXPECT_EQ(skyClick(10, 501, 1, 150, 80, {100, 50, 400, 300}), c.click) << name;
    EXPECT_EQ(sim.takePostedEvents().size(), c.click ? 10u : 0u) << name;
    EXPECT_EQ(sim.takePostedRecords().size(), c.click ? 2u : 0u) << name;

    EXPECT_EQ(skyKeepVisible(501, {100, 50, 400, 300}), c.keepVisible) << name;
    EXPECT_EQ(sim.occlusionSwitches().size(), c.keepVisible == kKeepVisiblePinned ? 1u : 0u) << name;
  }
}

}  // namespace
}  // namespace orvel::test
