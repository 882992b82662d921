#include "input/private_symbols.h"

#include <gtest/gtest.h>

#include "support/sim_fixture.h"

namespace orvel::test {
namespace {

constexpr const char* kSkyLight = "/System/Library/PrivateFrameworks/SkyLight.framework/SkyLight";
constexpr const char* kAppServices = "/System/Library/Frameworks/ApplicationServices.framework/ApplicationServices";
const std::string kAllSkyLight =
    R"(["SLPSPostEventRecordTo","SLSMainConnectionID","SLSPackagesEnableWindowOcclusionNotifications",)"
    R"("SLSHWCaptureWindowList","SLEventPostToPid","SLEventSetIntegerValueField","CGEventSetWindowLocation"])";

std::string scene(const std::string& os, const std::string& libraries) {
  return R"({"system":{"os":")" + os + R"(","libraries":{)" + libraries + "}}}";
}
std::string skyLight(const std::string& symbols) { return "\"" + std::string(kSkyLight) + "\":" + symbols; }
std::string appServices() { return "\"" + std::string(kAppServices) + "\":[\"GetProcessForPID\"]"; }

struct ProbeCase {
  const char* name;
  std::string scene;
  bool tested, focus, click, occlusion, capture;
};

TEST(PrivateSymbols, ProbeFollowsTheSystemVersionAndTheSymbolsFound) {
  const std::string both = skyLight(kAllSkyLight) + "," + appServices();
  const ProbeCase cases[] = {
      {"macOS 14.5 loads nothing", scene("14.5", both), false, false, false, false, false},
      {"macOS 26.0 with everything", scene("26.0", both), true, true, true, true, true},
      {"macOS 27.1 with everything", scene("27.1", both), true, true, true, true, true},
      {"macOS 28.0 loads nothing", scene("28.0", both), false, false, false, false, false},
      {"no SkyLight", scene("26.0", appServices()), true, false, false, false, false},
      {"no GetProcessForPID", scene("26.0", skyLight(kAllSkyLight)), true, false, false, true, true},
      {"no capture symbol", scene("27.1", skyLight(R"(["SLPSPostEventRecordTo","SLSMainConnectionID",)"
                                                   R"("SLSPackagesEnableWindowOcclusionNotifications",)"
                                                   R"("SLEventPostToPid","SLEventSetIntegerValueField",)"
                                                   R"("CGEventSetWindowLocation"])") + "," + appServices()),
       true, true, true, true, false},
      {"no window location setter", scene("26.0", skyLight(R"(["SLPSPostEventRecordTo","SLSMainConnectionID",)"
                                                           R"("SLSPackagesEnableWindowOcclusionNotifications",)"
                                                           R"("SLSHWCaptureWindowList","SLEventPostToPid",)"
                                                           R"("SLEventSetIntegerValueField"])") + "," +
                                                  appServices()),
       true, true, false, true, true},
  };
  for (const ProbeCase& c : cases) {
    useScene(c.scene);
    SkyProbe p = skyProbe();
    EXPECT_EQ(p.tested, c.tested) << c.name;
    EXPECT_EQ(p.focus, c.focus) << c.name;
    EXPECT_EQ(p.click, c.click) << c.name;
    EXPECT_EQ(p.occlusion, c.occlusion) << c.name;
    EXPECT_EQ(p.capture, c.capture) << c.name;
  }
}

TEST(PrivateSymbols, PostingRouteDoesNotDependOnTheSystemVersion) {
  struct Case {
    std::string scene;
    const char* kind;
  };
  const Case cases[] = {
      {scene("14.5", skyLight(R"(["SLEventPostToPid"])")), "skylight"},
      {scene("26.0", skyLight(R"(["SLEventPostToPid"])")), "skylight"},
      {scene("26.0", skyLight("[]")), "cg"},
      {scene("15.0", appServices()), "cg"},
  };
  for (const Case& c : cases) {
    useScene(c.scene);
    EXPECT_STREQ(postToPidKind(), c.kind) << c.scene;
  }
}

}  // namespace
}  // namespace orvel::test
