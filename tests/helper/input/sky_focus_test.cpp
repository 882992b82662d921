// Keyboard focus for a background window: the records the window server receives, and their waits.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "input/sky.h"
#include "input/sky_scenes.h"
#include "support/sim_fixture.h"

namespace orvel::test {
namespace {

using Bytes = std::map<int, int>;  // offset → value; every other byte must be 0

void expectRecord(const sim::PostedRecord& record, const Bytes& expected, const char* what) {
  for (int i = 0; i < 248; ++i) {
    auto it = expected.find(i);
    EXPECT_EQ(record.bytes[static_cast<std::size_t>(i)], it == expected.end() ? 0 : it->second)
        << what << " byte " << i;
  }
}

// The window number 0x0A0B0C0D shows the byte order: least significant first at 60 to 63.
constexpr std::uint32_t kWindow = 0x0A0B0C0D;
Bytes withWindow(Bytes b) {
  b[60] = 0x0D;
  b[61] = 0x0C;
  b[62] = 0x0B;
  b[63] = 0x0A;
  return b;
}
Bytes pressOrRelease(int type) {
  Bytes b{{4, 248}, {8, type}, {58, 16}};
  for (int i = 32; i <= 47; ++i) b[i] = 0xFF;
  return withWindow(b);
}
const Bytes kActivate = withWindow({{4, 248}, {8, 13}, {138, 1}});
const Bytes kDeactivate = withWindow({{4, 248}, {8, 13}, {138, 2}});
const Bytes kPress = pressOrRelease(1);
const Bytes kRelease = pressOrRelease(2);

TEST(SkyFocus, BeginSendsActivatePressReleaseAndEndSendsDeactivate) {
  auto& sim = useScene(kBackgroundEditor);
  ASSERT_TRUE(skyFocusAvailable());
  ASSERT_TRUE(skyFocusBegin(10, kWindow));
  double begun = sim.mediaTime();
  auto records = sim.takePostedRecords();
  ASSERT_EQ(records.size(), 3u);
  expectRecord(records[0], kActivate, "activate");
  expectRecord(records[1], kPress, "press");
  expectRecord(records[2], kRelease, "release");
  for (const auto& r : records) EXPECT_EQ(r.pid, 10);
  EXPECT_GE(millisBetween(records[0].time, records[1].time), 10.0) << "wait after the activate record";
  EXPECT_GE(millisBetween(records[2].time, begun), 10.0) << "wait after the release record";

  double ending = sim.mediaTime();
  skyFocusEnd(10, kWindow);
  double ended = sim.mediaTime();
  records = sim.takePostedRecords();
  ASSERT_EQ(records.size(), 1u);
  expectRecord(records[0], kDeactivate, "deactivate");
  EXPECT_GE(millisBetween(ending, records[0].time), 10.0) << "wait before the deactivate record";
  EXPECT_GE(millisBetween(records[0].time, ended), 10.0) << "wait after the deactivate record";
  EXPECT_TRUE(sim.postedEvents().empty()) << "focus goes by records only";
}

TEST(SkyFocus, ARefusedPressOrReleaseIsUndoneWithADeactivateRecord) {
  struct Case {
    const char* refused;  // record types the window server does not deliver to the editor
    std::vector<const Bytes*> delivered;
  };
  const Case cases[] = {
      {"[1]", {&kActivate, &kDeactivate}},
      {"[2]", {&kActivate, &kPress, &kDeactivate}},
      {"[13]", {}},  // not even activated: nothing to undo
  };
  for (const Case& c : cases) {
    auto& sim = useScene(std::string(R"({"system": {"os": "26.0"},
        "apps": [{"pid": 10, "name": "Editor", "refusedRecords": )") + c.refused + "}]}");
    EXPECT_FALSE(skyFocusBegin(10, kWindow)) << c.refused;
    auto records = sim.postedRecords();
    ASSERT_EQ(records.size(), c.delivered.size()) << c.refused;
    for (std::size_t i = 0; i < records.size(); ++i) expectRecord(records[i], *c.delivered[i], c.refused);
  }
}

TEST(SkyFocus, AProcessTheWindowServerDoesNotKnowGetsNothing) {
  auto& sim = useScene(kBackgroundEditor);
  EXPECT_FALSE(skyFocusBegin(2000000000, kWindow));
  skyFocusEnd(2000000000, kWindow);
  EXPECT_FALSE(skyFocusBegin(10, 0));
  EXPECT_TRUE(sim.postedRecords().empty());
}

}  // namespace
}  // namespace orvel::test
