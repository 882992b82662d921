// The snapshot store: ids from a hash, eight snapshots in order of use, a lifetime of 600 s on the
// wall clock, replacement by id, points mapped back to the screen following a moved window.
#include "observe/snapshot_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ax/windows.h"
#include "platform/clocks.h"
#include "support/sim_fixture.h"

namespace orvel::test {
namespace {

// Window 5 of pid 10 sits at (100, 50) with size 400 × 300, both in the AX tree and in the window
// list. The moved-window test looks up its live position here.
constexpr const char* kScene = R"({
  "apps": [{"pid": 10, "name": "Editor", "ax": {"children": [
    {"id": "win", "role": "AXWindow", "windowNumber": 5, "frame": [100, 50, 400, 300]}]}}],
  "windows": [{"number": 5, "owner": 10, "bounds": [100, 50, 400, 300]}]
})";

// Builds a bare snapshot. `age` back-dates its creation time against clocks().absoluteTime(), so a
// test can place a snapshot at the edge of its lifetime without moving the clock.
SnapshotRef made(const std::string& sid, pid_t pid = 0, double age = 0) {
  auto s = std::make_shared<Snapshot>();
  s->sid = sid;
  s->pid = pid;
  s->created = clocks().absoluteTime() - age;
  return s;
}

// Ids in the order snapshots() returns them, which these tests expect to run from least to most
// recently used.
std::vector<std::string> ids() {
  std::vector<std::string> out;
  for (const auto& s : snapshots()) out.push_back(s->sid);
  return out;
}

// Moves the wall clock ahead by `seconds` from the scene's start.
void wallClockAhead(sim::SimPlatform& sim, double seconds) {
  // The offset is set, not added, so a call with 600 after a call with 599 leaves the clock 600 s
  // past the start.
  sim.withDesktop([seconds](sim::Desktop& d) { d.system.wallClockOffset = seconds; });
}

TEST(SnapshotStore, IdsAreEightBase36DigitsOfTheHash) {
  struct Case {
    std::uint64_t hash;
    const char* id;
  };
  // 36^8 maps to all zeros and one less maps to eight z's. The id is therefore the hash modulo
  // 36^8, written with the digits 0–9 and then a–z.
  const Case cases[] = {
      {0, "00000000"},
      {35, "0000000z"},
      {36, "00000010"},
      {2821109907456ull, "00000000"},       // 36^8: the part above eight digits is dropped
      {2821109907455ull, "zzzzzzzz"},
      {18446744073709551615ull, "1264sgsf"},  // 2^64 - 1
  };
  for (const auto& c : cases) EXPECT_EQ(snapshotId(c.hash), c.id) << c.hash;
}

TEST(SnapshotStore, ASnapshotLivesUnder600SecondsEvenWhenLookedUp) {
  auto& sim = useScene(kScene);
  snapshotPut(made("aaaaaaaa"));
  wallClockAhead(sim, 599);
  // A lookup at 599 s does not renew the lifetime: the same snapshot is gone one second later.
  EXPECT_TRUE(snapshotGet("aaaaaaaa"));
  wallClockAhead(sim, 600);
  EXPECT_FALSE(snapshotGet("aaaaaaaa"));
  // The expired snapshot is removed from the store, not only hidden from snapshotGet.
  EXPECT_TRUE(snapshots().empty());

  // Made 599 s ago: kept; 600 s ago: gone at once.
  snapshotPut(made("bbbbbbbb", 0, 599));
  // A snapshot already 600 s old when put is never listed.
  snapshotPut(made("cccccccc", 0, 600));
  EXPECT_EQ(ids(), (std::vector<std::string>{"bbbbbbbb"}));
}

TEST(SnapshotStore, TheNinthPushesOutTheLeastRecentlyUsed) {
  useScene(kScene);
  for (char c = 'a'; c < 'a' + 8; ++c) snapshotPut(made(std::string(8, c)));
  // Snapshots a to h fill the eight places. Getting a moves it to the most recent end, which
  // leaves b as the least recently used when i arrives.
  ASSERT_TRUE(snapshotGet("aaaaaaaa"));  // looked up: now the most recent
  snapshotPut(made("iiiiiiii"));
  EXPECT_EQ(ids(), (std::vector<std::string>{"cccccccc", "dddddddd", "eeeeeeee", "ffffffff", "gggggggg", "hhhhhhhh",
                                             "aaaaaaaa", "iiiiiiii"}));
  EXPECT_FALSE(snapshotGet("bbbbbbbb"));
}

TEST(SnapshotStore, TheSameIdReplacesTheOlderSnapshot) {
  useScene(kScene);
  snapshotPut(made("aaaaaaaa", 10));
  snapshotPut(made("bbbbbbbb", 20));
  // Putting an id that is already stored removes the old entry and appends the new one at the most
  // recent end, so each id has one entry.
  snapshotPut(made("aaaaaaaa", 11));
  EXPECT_EQ(ids(), (std::vector<std::string>{"bbbbbbbb", "aaaaaaaa"}));
  EXPECT_EQ(snapshotGet("aaaaaaaa")->pid, 11);
}

TEST(SnapshotStore, TheLatestForAProcessIsTheMostRecentlyUsed) {
  useScene(kScene);
  snapshotPut(made("aaaaaaaa", 10));
  snapshotPut(made("bbbbbbbb", 10));
  snapshotPut(made("cccccccc", 20));
  // The latest for pid 10 is its most recently used snapshot: b after the puts, then a once a has
  // been looked up.
  EXPECT_EQ(snapshotLatest(10)->sid, "bbbbbbbb");
  ASSERT_TRUE(snapshotGet("aaaaaaaa"));
  EXPECT_EQ(snapshotLatest(10)->sid, "aaaaaaaa");
  // No snapshot for pid 30 gives an empty result.
  EXPECT_FALSE(snapshotLatest(30));
  // It does not change the order.
  EXPECT_EQ(ids(), (std::vector<std::string>{"bbbbbbbb", "cccccccc", "aaaaaaaa"}));
}

TEST(SnapshotStore, PointsMapToTheScreenAndFollowAMovedWindow) {
  auto& sim = useScene(kScene);
  Snapshot screen;
  screen.origin = {100, 50};
  screen.scale = 2;
  // Without a window, the result is the origin plus the point divided by the scale: 100 + 40 / 2 =
  // 120 and 50 + 20 / 2 = 60.
  EXPECT_EQ(snapshotPoint(screen, 40, 20), (Point{120, 60}));

  Snapshot window = screen;
  window.pid = 10;
  window.window = axWindowWithNumber(10, 5);
  ASSERT_TRUE(window.window);
  window.origin = {0, 0};  // the live frame wins over the stored origin
  EXPECT_EQ(snapshotPoint(window, 40, 20), (Point{120, 60}));
  sim.withDesktop([](sim::Desktop& d) {
    sim::SimApp* app = d.app(10);
    app->elements[app->ids["win"]].attrs["AXPosition"] = Value::point({200, 50});
  });
  // After the window moves to x 200: 200 + 40 / 2 = 220.
  EXPECT_EQ(snapshotPoint(window, 40, 20), (Point{220, 60})) << "100 points further right";
  sim.withDesktop([](sim::Desktop& d) { d.apps.clear(); });
  // With the app gone, the window cannot be read, and the stored origin (0, 0) gives 0 + 20 and 0
  // + 10.
  EXPECT_EQ(snapshotPoint(window, 40, 20), (Point{20, 10})) << "gone: the stored origin";
}

TEST(SnapshotStore, FirstTimeForEachProcess) {
  useScene(kScene);
  // Each pid gets true once and false on every later call.
  EXPECT_TRUE(firstTimeFor(10));
  EXPECT_FALSE(firstTimeFor(10));
  EXPECT_TRUE(firstTimeFor(11));
  EXPECT_FALSE(firstTimeFor(11));
}

TEST(SnapshotStore, ANewDesktopStartsAnEmptyStore) {
  useScene(kScene);
  snapshotPut(made("aaaaaaaa"));
  firstTimeFor(10);
  // Loading the scene again empties the store and forgets which pids were seen.
  useScene(kScene);
  EXPECT_TRUE(snapshots().empty());
  EXPECT_TRUE(firstTimeFor(10));
}

}  // namespace
}  // namespace orvel::test
