// Windows whose occlusion notifications the helper switched off get their settings back when a real
// serve process ends, however it ends.
#include <gtest/gtest.h>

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
  std::istringstream lines(errors);
  std::string line, found;
  while (std::getline(lines, line)) {
    if (line.rfind("{\"ok\":true,\"events\"", 0) == 0) found = line;
  }
  return parseJson(found);
}

TEST(SkyExitWire, PinnedWindowsGetTheirSettingsBackWhenServeEnds) {
  enum class Ending { InputClosed, OutputClosed };
  for (Ending ending : {Ending::InputClosed, Ending::OutputClosed}) {
    const char* name = ending == Ending::InputClosed ? "input closed" : "output closed";
    TempDir dir;
    ChildProcess serve(TEST_HELPER_PATH, {"serve"}, {"ORVEL_SIM_SCENE=" + dir.write("scene.json", kScene)});
    ASSERT_TRUE(serve.readLine()) << name << ": no ready event";
    serve.send(R"({"id":1,"cmd":"test-keep-visible","args":{"window":501,"bounds":[100,100,400,300]}})" "\n");
    serve.send(R"({"id":2,"cmd":"test-keep-visible","args":{"window":502,"bounds":[600,100,300,300]}})" "\n");
    for (int id = 1; id <= 2; ++id) {
      auto reply = parseJson(serve.readLine().value_or(""));
      ASSERT_TRUE(reply.IsObject() && reply["ok"].GetBool()) << name << ": " << toJson(reply);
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

}  // namespace
}  // namespace orvel::test
