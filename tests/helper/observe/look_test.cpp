// The look command in-process, where the snapshot store and the desktop can be read directly.
#include <gtest/gtest.h>

#include "observe/look_command.h"
#include "observe/snapshot_element.h"
#include "observe/snapshot_store.h"
#include "service/job_control.h"
#include "support/json.h"
#include "support/sim_fixture.h"

namespace orvel::test {
namespace {

// Window 301 of pid 30 has bounds starting at (0, 40), which is the origin the snapshot is
// expected to keep, and its AX tree holds a single pressable Save button.
constexpr const char* kEditor = R"({
  "displays": [{"id": 1, "bounds": [0, 0, 1512, 982], "pixelWidth": 3024}],
  "apps": [{"pid": 30, "name": "Editor", "active": true, "ax": {"children": [
    {"role": "AXWindow", "title": "Notes", "windowNumber": 301, "children": [
      {"id": "save", "role": "AXButton", "title": "Save", "frame": [20, 60, 80, 30], "actions": ["AXPress"]}]}]}}],
  "windows": [{"number": 301, "owner": 30, "bounds": [0, 40, 800, 600], "title": "Notes"}]})";

TEST(Look, TheSameWindowTwiceLeavesOneStoreEntry) {
  useScene(kEditor);
  // Job 1 stays open across both looks and is closed only by endJob(1) at the end of the test.
  beginJob(1, 60);  // the walk stops once the running command's deadline has passed
  auto args = parseJson(R"({"app": "Editor"})");
  ErrorValue err;
  Result first = cmdLook(args, err);
  ASSERT_TRUE(first) << err.code << ": " << err.message;
  Result second = cmdLook(args, err);
  ASSERT_TRUE(second) << err.code << ": " << err.message;
  // Two looks at an unchanged window give the same snapshot id, so the store keeps one entry
  // rather than one for each call.
  EXPECT_STREQ((*first)["snapshot"].GetString(), (*second)["snapshot"].GetString());
  auto stored = snapshots();
  ASSERT_EQ(stored.size(), 1u);
  const Snapshot& s = *stored.front();
  EXPECT_EQ(s.sid, (*first)["snapshot"].GetString());
  EXPECT_EQ(s.pid, 30);
  EXPECT_EQ(s.windowNumber, 301u);
  EXPECT_EQ(s.origin, (Point{0, 40}));
  // Only the button appears in roles and names; the window that holds it is not listed as an
  // element.
  EXPECT_EQ(s.roles, std::vector<std::string>{"AXButton"});
  EXPECT_EQ(s.names, std::vector<std::string>{"Save"});
  // Element numbers start at 1. With one element recorded, 1 resolves, while 0 and 2 are both out
  // of range.
  EXPECT_TRUE(snapshotElement(s, 1));
  EXPECT_FALSE(snapshotElement(s, 0));
  EXPECT_FALSE(snapshotElement(s, 2));
  EXPECT_FALSE(snapshotElement(s, (std::int64_t{1} << 32) + 1));  // would wrap onto element 1 in 32 bits
  endJob(1);
}

}  // namespace
}  // namespace orvel::test
