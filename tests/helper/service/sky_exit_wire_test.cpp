// Windows whose occlusion notifications the helper switched off get their settings back when a real
// serve process ends, however it ends: end of input, a failed write, or a signal asking it to end.
#include <gtest/gtest.h>

#include <signal.h>
#include <string.h>

#include <sstream>

#include "support/child_process.h"
#include "support/json.h"
#include "support/temp_dir.h"

namespace orvel::test {
namespace {

// Window 501 notifies by default; 502 starts with notifications off.
constexpr const char* kScene = R"({"system": {"os": "26.0"}, "apps": [{"pid": 10, "name": "Editor"}],
  "windows": [{"number": 501, "owner": 10, "bounds": [100, 100, 400, 300]},
              {"number": 502, "owner": 10, "bounds": [600, 100, 300, 300], "occlusionNotifications": false}]})";

// The last line of standard error that parses as the desktop's record.
rapidjson::Document lastRecord(const std::string& errors) {
  // Only lines that begin with the record's prefix count, and each later match replaces the
  // earlier one, so the last record wins. With no match the result is not an object, which callers
  // check.
  std::istringstream lines(errors);
  std::string line, found;
  while (std::getline(lines, line)) {
    // `rfind` with position 0 can only match at the start, so this is a starts-with test.
    if (line.rfind("{\"ok\":true,\"events\"", 0) == 0) found = line;
  }
  return parseJson(found);
}

// Window 501 starts with notifications on and 502 with them off. The record must list four
// switches: 501 off, 502 off, then at exit 501 back on and 502 set to off again. Each window is
// restored to its own previous state rather than simply switched on.
TEST(SkyExitWire, PinnedWindowsGetTheirSettingsBackWhenServeEnds) {
  enum class Ending { InputClosed, OutputClosed };
  for (Ending ending : {Ending::InputClosed, Ending::OutputClosed}) {
    const char* name = ending == Ending::InputClosed ? "input closed" : "output closed";
    TempDir dir;
    // Each ending gets its own temporary directory, scene file and process, so the two runs share
    // no desktop state.
    ChildProcess serve(TEST_HELPER_PATH, {"serve"}, {"ORVEL_SIM_SCENE=" + dir.write("scene.json", kScene)});
    // The ready event is only checked for presence and then discarded.
    ASSERT_TRUE(serve.readLine()) << name << ": no ready event";
    serve.send(R"({"id":1,"cmd":"test-keep-visible","args":{"window":501,"bounds":[100,100,400,300]}})" "\n");
    serve.send(R"({"id":2,"cmd":"test-keep-visible","args":{"window":502,"bounds":[600,100,300,300]}})" "\n");
    for (int id = 1; id <= 2; ++id) {
      auto reply = parseJson(serve.readLine().value_or(""));
      ASSERT_TRUE(reply.IsObject() && reply["ok"].GetBool()) << name << ": " << toJson(reply);
      // Both keep-visible calls must succeed with answer 0 before the process is ended.
      EXPECT_EQ(reply["result"]["answer"].GetInt(), 0) << name;
    }
    if (ending == Ending::InputClosed) {
      serve.closeInput();
    } else {
      serve.closeOutput();  // the next reply cannot be written, which ends the process
      serve.send(R"({"id":3,"cmd":"status"})" "\n");
    }
    ASSERT_EQ(serve.wait(), 0) << name;

    auto record = lastRecord(serve.errors());
    ASSERT_TRUE(record.IsObject()) << name << ": no record on standard error: " << serve.errors();
    const auto& switches = record["occlusion"];
    // Exactly four switches are allowed: two made by the requests and two restorations, with
    // nothing extra.
    ASSERT_EQ(switches.Size(), 4u) << name << ": " << toJson(switches);
    const struct {
      unsigned window;
      bool enable, previous;
    } expected[] = {{501, false, true}, {502, false, false}, {501, true, false}, {502, false, false}};
    for (rapidjson::SizeType i = 0; i < 4; ++i) {
      EXPECT_EQ(switches[i]["window"].GetUint(), expected[i].window) << name << " switch " << i;
      EXPECT_EQ(switches[i]["enable"].GetBool(), expected[i].enable) << name << " switch " << i;
      EXPECT_EQ(switches[i]["previous"].GetBool(), expected[i].previous) << name << " switch " << i;
    }
  }
}

// The editor's window 501 with another application's window over its left half: a look reads it
// and keeps it drawn (the route exists on this system).
constexpr const char* kCoveredScene = R"({"system": {"os": "26.0"},
  "displays": [{"id": 1, "bounds": [0, 0, 1512, 982], "pixelWidth": 3024}],
  "apps": [{"pid": 10, "name": "Editor", "ax": {"children": [
             {"role": "AXWindow", "title": "Notes", "windowNumber": 501, "children": [
               {"role": "AXButton", "title": "Save", "frame": [120, 160, 80, 30]}]}]}},
           {"pid": 20, "name": "Other", "active": true}],
  "windows": [{"number": 502, "owner": 20, "bounds": [0, 0, 300, 900]},
              {"number": 501, "owner": 10, "bounds": [100, 100, 400, 300], "title": "Notes"}]})";

// The look on Editor reads window 501, which is half covered by the active app's window 502, and
// switches 501's notifications off. Each of the three signals must end the process with that
// signal, and the stderr record must show 501 switched back on.
TEST(SkyExitWire, ASignalThatEndsServeAfterALookPutsTheCoveredWindowBack) {
  for (int number : {SIGTERM, SIGHUP, SIGINT}) {
    std::string name = strsignal(number);
    TempDir dir;
    ChildProcess serve(TEST_HELPER_PATH, {"serve"}, {"ORVEL_SIM_SCENE=" + dir.write("scene.json", kCoveredScene)});
    ASSERT_TRUE(serve.readLine()) << name << ": no ready event";
    // test-record-at-end is sent and must succeed before the look.
    serve.send(R"({"id":1,"cmd":"test-record-at-end"})" "\n");
    serve.send(R"({"id":2,"cmd":"look","args":{"app":"Editor"}})" "\n");
    for (int id = 1; id <= 2; ++id) {
      auto reply = parseJson(serve.readLine().value_or(""));
      ASSERT_TRUE(reply.IsObject() && reply["ok"].GetBool()) << name << ": " << toJson(reply);
    }
    serve.sendSignal(number);
    // An empty result from `wait` means the process had not ended.
    ASSERT_TRUE(serve.wait()) << name << ": still running";
    // The parent must see the process end by this same signal, not by an exit status.
    EXPECT_EQ(serve.endingSignal(), number) << name << ": the parent sees the signal end the helper";

    auto record = lastRecord(serve.errors());
    ASSERT_TRUE(record.IsObject()) << name << ": no record on standard error: " << serve.errors();
    const auto& switches = record["occlusion"];
    // Only window 501 is switched, once off by the look and once on at the end, so the record
    // holds exactly two switches.
    ASSERT_EQ(switches.Size(), 2u) << name << ": " << toJson(switches);
    EXPECT_EQ(switches[0]["window"].GetUint(), 501u) << name;
    EXPECT_FALSE(switches[0]["enable"].GetBool()) << name << ": the look switched the notifications off";
    EXPECT_EQ(switches[1]["window"].GetUint(), 501u) << name;
    EXPECT_TRUE(switches[1]["enable"].GetBool()) << name << ": the end switched them back on";
  }
}

}  // namespace
}  // namespace orvel::test
