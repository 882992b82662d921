/*
 * Checks in-process, against scenes loaded with `useScene`, how lock state and the status
 * command's fields follow the simulated system settings. `screenLocked` reads the session
 * dictionary, and `cmdStatus` builds the status object from permissions, the OS version and idle
 * time.
 */
#include "service/status.h"

#include <gtest/gtest.h>

#include "apps/screen_lock.h"
#include "support/sim_fixture.h"

namespace orvel::test {
namespace {

// A missing session dictionary counts as locked, and an empty one as unlocked. Locked true, or
// onConsole false without a locked key, gives locked.
TEST(Status, ScreenLockedReadsTheSessionDictionary) {
  struct Case {
    const char* session;
    bool locked;
  };
  const Case cases[] = {
      {"null", true},                                  // no session dictionary at all
      {"{}", false},                                   // neither key
      {R"({"locked":true})", true},
      {R"({"locked":false})", false},
      {R"({"onConsole":false})", true},                // another user's session is in front
      {R"({"locked":false,"onConsole":true})", false},
      {R"({"locked":true,"onConsole":true})", true},
  };
  for (const Case& c : cases) {
    useScene(std::string(R"({"system":{"session":)") + c.session + "}}");
    EXPECT_EQ(screenLocked(), c.locked) << c.session;
  }
}

// Capture is reported false on 13.6 and true on 14.0, so it depends on the OS version. Idle
// reflects the scene's 42 seconds within 1.
TEST(Status, ReportsPermissionsCaptureAndIdleTime) {
  useScene(R"({"system":{"os":"13.6","accessibility":false,"screenRecording":true,"idleSeconds":42}})");
  ErrorValue err;
  auto result = cmdStatus(rapidjson::Value(rapidjson::kObjectType), err);
  ASSERT_TRUE(result);
  EXPECT_FALSE((*result)["trusted"].GetBool());
  EXPECT_TRUE((*result)["screen"].GetBool());
  EXPECT_FALSE((*result)["capture"].GetBool());
  EXPECT_NEAR((*result)["idle"].GetDouble(), 42, 1);
  EXPECT_FALSE((*result)["sky"]["tested"].GetBool());

  useScene(R"({"system":{"os":"14.0"}})");
  result = cmdStatus(rapidjson::Value(rapidjson::kObjectType), err);
  EXPECT_TRUE((*result)["capture"].GetBool());
  // A successful call leaves the error value unset.
  EXPECT_FALSE(err.set);
}

}  // namespace
}  // namespace orvel::test
