// What a hold request's arguments say, read once at its edge.
#include "overlay/overlay_request.h"

#include <gtest/gtest.h>

#include "support/json.h"

namespace orvel::test {
namespace {

TEST(HoldArgs, TheOverlayObjectAndTheApplication) {
  HoldArgs none = readHoldArgs(parseJson("{}"));
  EXPECT_FALSE(none.overlay);
  EXPECT_FALSE(none.appGiven);
  EXPECT_FALSE(readHoldArgs(parseJson(R"({"overlay": "bar"})")).overlay);

  HoldArgs plain = readHoldArgs(parseJson(R"({"overlay": {}})"));
  ASSERT_TRUE(plain.overlay);
  EXPECT_EQ(plain.overlay->working, "Orvel is using {app}");
  EXPECT_EQ(plain.overlay->usingText, "Orvel is using this Mac");
  EXPECT_EQ(plain.overlay->stop, "Stop");
  EXPECT_TRUE(plain.overlay->cursor);
  EXPECT_FALSE(plain.appGiven);

  HoldArgs named = readHoldArgs(parseJson(R"({"app": "Notes",
      "overlay": {"working": "W {app}", "using": 7, "stop": "Halt", "cursor": 0}})"));
  ASSERT_TRUE(named.overlay);
  EXPECT_EQ(named.overlay->working, "W {app}");
  EXPECT_EQ(named.overlay->usingText, "Orvel is using this Mac");  // not a string: the default
  EXPECT_EQ(named.overlay->stop, "Halt");
  EXPECT_FALSE(named.overlay->cursor);
  EXPECT_TRUE(named.appGiven);
  EXPECT_EQ(named.app, "Notes");

  // Any other `app` still counts as given: the bar then speaks of the Mac, not of an application.
  HoldArgs odd = readHoldArgs(parseJson(R"({"app": 5, "overlay": {}})"));
  EXPECT_TRUE(odd.appGiven);
  EXPECT_FALSE(odd.app);
}

}  // namespace
}  // namespace orvel::test
