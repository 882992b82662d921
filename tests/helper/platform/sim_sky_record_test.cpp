// The simulated window server's record of what the background routes sent, in-process and through
// the control channel's "events" command.
#include <gtest/gtest.h>

#include "platform/sim/control_channel.h"
#include "platform/sim/scene_loader.h"
#include "support/json.h"
#include "support/sim_fixture.h"

namespace orvel::test {
namespace {

constexpr const char* kScene = R"({
  "apps": [{"pid": 10, "name": "Editor"}],
  "windows": [{"number": 77, "owner": 10, "bounds": [0, 0, 400, 300]},
              {"number": 78, "owner": 10, "bounds": [0, 0, 400, 300], "occlusionNotifications": false}]
})";

TEST(SimSkyRecord, RecordsNameTheirProcessBySerialNumberAndKeepTheirBytes) {
  auto& sim = useScene(kScene);
  ProcessSerialNumber psn;
  // A result of 0 means the pid was found and psn now names its process.
  ASSERT_EQ(skyLight().getProcessForPID(10, psn), 0);
  // A 248-byte record with its first and last bytes marked, to show the whole span is kept
  // unchanged.
  std::uint8_t bytes[248] = {};
  bytes[0] = 0xAB;
  bytes[247] = 0x01;
  EXPECT_EQ(skyLight().slpsPostEventRecordTo(psn, bytes), 0);
  auto records = sim.postedRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].pid, 10);
  EXPECT_EQ(records[0].bytes[0], 0xAB);
  EXPECT_EQ(records[0].bytes[247], 0x01);

  // A process that has gone is not reached, and nothing is recorded for it.
  ProcessSerialNumber gone;
  // A pid no app has gets a nonzero result.
  EXPECT_NE(skyLight().getProcessForPID(2000000000, gone), 0);
  // Once the app is removed, the serial number taken earlier no longer reaches a process. The
  // failed post adds no record.
  controlCommand(sim, R"({"cmd":"remove-app","pid":10})");
  EXPECT_NE(skyLight().slpsPostEventRecordTo(psn, bytes), 0);
  EXPECT_EQ(sim.postedRecords().size(), 1u);
}

TEST(SimSkyRecord, OcclusionSwitchesStartFromTheScenesSettingAndShowInADump) {
  auto& sim = useScene(kScene);
  SkyLight& sky = skyLight();
  bool previous = true;
  // The previous argument receives the state before the change. For 78 that is the scene's false;
  // for 77 it is the default true.
  EXPECT_EQ(sky.slsPackagesEnableWindowOcclusionNotifications(1, 78, true, &previous), 0);
  EXPECT_FALSE(previous);
  EXPECT_EQ(sky.slsPackagesEnableWindowOcclusionNotifications(1, 77, false, &previous), 0);
  EXPECT_TRUE(previous);
  // Window 79 does not exist, so the call fails; a null previous pointer is accepted.
  EXPECT_NE(sky.slsPackagesEnableWindowOcclusionNotifications(1, 79, false, nullptr), 0) << "no such window";
  // The query reports the current state, and nullopt for a window the scene lacks.
  EXPECT_EQ(sim.occlusionNotifications(77), false);
  EXPECT_EQ(sim.occlusionNotifications(78), true);
  EXPECT_EQ(sim.occlusionNotifications(79), std::nullopt);
  // Only the two successful switches are kept; the failed one for 79 is not.
  EXPECT_EQ(sim.occlusionSwitches().size(), 2u);

  // The dump lists the windows in scene order and writes each one's current switch: 77 now false,
  // 78 now true.
  auto dump = parseJson(controlCommand(sim, R"({"cmd":"dump"})"));
  const auto& windows = dump["scene"]["windows"];
  ASSERT_EQ(windows.Size(), 2u);
  EXPECT_FALSE(windows[0]["occlusionNotifications"].GetBool());
  EXPECT_TRUE(windows[1]["occlusionNotifications"].GetBool());
}

TEST(SimSkyRecord, TheEventsCommandReturnsEverythingSentAndCanForgetIt) {
  auto& sim = useScene(kScene);
  InputEvent click;
  click.source = EventSourceState::HIDSystem;
  click.type = EventType::LeftMouseDown;
  click.location = {150, 80.5};
  click.windowLocation = Point{50, 30};
  click.flags = 0x100000;
  click.fields = {{1, 2}, {40, 10}, {58, 123456789}};
  // Two routes are used: this one shows as "skylight" in the reply and the cgEventPostToPid one as
  // "pid".
  skyLight().slEventPostToPid(10, click);
  InputEvent key;
  key.type = EventType::KeyDown;
  key.keyCode = 0;
  key.unicode = u"\u00e9\U0001F600";
  events().cgEventPostToPid(10, key);
  ProcessSerialNumber psn;
  skyLight().getProcessForPID(10, psn);
  std::uint8_t bytes[248] = {};
  // In the hex dump each byte takes two digits. Byte 4 therefore starts at offset 8 and byte 63 at
  // offset 126.
  bytes[4] = 248;
  bytes[63] = 0x0A;
  skyLight().slpsPostEventRecordTo(psn, bytes);
  // A null previous pointer still leaves a recorded switch, whose "previous" is the state before
  // it (true).
  skyLight().slsPackagesEnableWindowOcclusionNotifications(1, 77, false, nullptr);

  auto reply = parseJson(controlCommand(sim, R"({"cmd":"events"})"));
  ASSERT_TRUE(reply["ok"].GetBool()) << toJson(reply);
  const auto& events = reply["events"];
  // Only the two posted events appear here. The record and the occlusion switch come back in their
  // own arrays.
  ASSERT_EQ(events.Size(), 2u);
  const auto& e = events[0];
  EXPECT_STREQ(e["route"].GetString(), "skylight");
  EXPECT_EQ(e["pid"].GetInt(), 10);
  EXPECT_STREQ(e["source"].GetString(), "hidSystem");
  EXPECT_EQ(e["type"].GetInt(), 1);
  // Coordinates are written as doubles, so 150 comes out as 150.0.
  EXPECT_EQ(toJson(e["location"]), "[150.0,80.5]");
  EXPECT_EQ(toJson(e["windowLocation"]), "[50.0,30.0]");
  EXPECT_EQ(e["flags"].GetUint64(), 0x100000u);
  EXPECT_EQ(toJson(e["fields"]), "[[1,2],[40,10],[58,123456789]]");
  EXPECT_TRUE(e["time"].IsNumber());
  const auto& k = events[1];
  EXPECT_STREQ(k["route"].GetString(), "pid");
  EXPECT_STREQ(k["source"].GetString(), "private");
  EXPECT_EQ(k["type"].GetInt(), 10);
  // A member the event does not set is left out of the reply rather than written as null.
  EXPECT_FALSE(k.HasMember("windowLocation"));
  // The UTF-16 text comes back as UTF-8.
  EXPECT_STREQ(k["text"].GetString(), "\xc3\xa9\xf0\x9f\x98\x80");

  const auto& records = reply["records"];
  ASSERT_EQ(records.Size(), 1u);
  EXPECT_EQ(records[0]["pid"].GetInt(), 10);
  std::string hex = records[0]["bytes"].GetString();
  // 248 bytes × 2 hex digits = 496.
  ASSERT_EQ(hex.size(), 496u);
  EXPECT_EQ(hex.substr(8, 2), "f8");
  EXPECT_EQ(hex.substr(126, 2), "0a");
  // Every digit before offset 8 is '0', matching the zeroed bytes 0 to 3.
  EXPECT_EQ(hex.find_first_not_of('0'), 8u);

  const auto& occlusion = reply["occlusion"];
  ASSERT_EQ(occlusion.Size(), 1u);
  EXPECT_EQ(occlusion[0]["window"].GetUint(), 77u);
  EXPECT_FALSE(occlusion[0]["enable"].GetBool());
  EXPECT_TRUE(occlusion[0]["previous"].GetBool());

  // Reading does not forget; forgetting returns the same and leaves nothing behind.
  EXPECT_EQ(toJson(parseJson(controlCommand(sim, R"({"cmd":"events","forget":true})"))), toJson(reply));
  EXPECT_EQ(controlCommand(sim, R"({"cmd":"events"})"), R"({"ok":true,"events":[],"records":[],"occlusion":[]})");
  // forget must be a JSON boolean; the number 1 is refused with this message.
  EXPECT_EQ(controlCommand(sim, R"({"cmd":"events","forget":1})"),
            R"({"ok":false,"error":"\"forget\" must be true or false"})");
}

TEST(SimSkyRecord, ScenesWithBadBackgroundKeysAreRefused) {
  struct Case {
    const char* scene;
    const char* error;
  };
  // Each scene must fail to load with an error that names the key's path and what was expected.
  // refusedRecords must be an array, and each entry must be in 0 to 255, so both a bare 1 and a
  // 256 entry are refused.
  const Case cases[] = {
      {R"({"windows": [{"number": 1, "owner": 3, "bounds": [0, 0, 1, 1], "occlusionNotifications": "off"}]})",
       "windows[0].occlusionNotifications: expected true or false"},
      {R"({"apps": [{"pid": 3, "refusedRecords": 1}]})",
       "apps[0].refusedRecords: expected an array of record types 0 to 255"},
      {R"({"apps": [{"pid": 3, "refusedRecords": [1, 256]}]})",
       "apps[0].refusedRecords: expected an array of record types 0 to 255"},
  };
  for (const auto& c : cases) {
    // A fresh desktop for each case, so one failed load cannot affect the next.
    sim::Desktop desktop;
    std::string error;
    EXPECT_FALSE(sim::loadScene(c.scene, 0, desktop, error)) << c.scene;
    EXPECT_EQ(error, c.error) << c.scene;
  }
}

TEST(SimSkyRecord, RefusedRecordTypesFailAndAreNotKeptAndShowInADump) {
  auto& sim = useScene(R"({"apps": [{"pid": 10, "name": "Editor", "refusedRecords": [2, 1]}]})");
  ProcessSerialNumber psn;
  ASSERT_EQ(skyLight().getProcessForPID(10, psn), 0);
  std::uint8_t bytes[248] = {};
  for (int type : {1, 2, 13}) {
    // The record's type sits in byte 8. Types 1 and 2 are refused by the scene, and 13 is
    // accepted.
    bytes[8] = static_cast<std::uint8_t>(type);
    // A post succeeds exactly when its type is the one not refused.
    EXPECT_EQ(skyLight().slpsPostEventRecordTo(psn, bytes) == 0, type == 13) << type;
  }
  ASSERT_EQ(sim.postedRecords().size(), 1u);
  // Refused records are not kept, so only the type-13 record remains.
  EXPECT_EQ(sim.postedRecords()[0].bytes[8], 13);
  auto dump = parseJson(controlCommand(sim, R"({"cmd":"dump"})"));
  EXPECT_EQ(toJson(dump["scene"]["apps"][0]["refusedRecords"]), "[1,2]");
}

}  // namespace
}  // namespace orvel::test
