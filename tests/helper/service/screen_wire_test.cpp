// The screen command through the real program: a JPEG of a display that decodes to the size the
// result states, the same snapshot id for the same screen, and its refusals in their order.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "observe/test_images.h"
#include "support/child_process.h"
#include "support/control_socket.h"
#include "support/json.h"
#include "support/temp_dir.h"
#include "support/base64_decode.h"

namespace orvel::test {
namespace {

// A serve process on the built-in demo desktop, or on `scene` when one is given, with a control socket.
class ScreenServe {
 public:
  // Reads and discards the ready line. An empty scene leaves out ORVEL_SIM_SCENE, so the helper
  // runs its built-in demo desktop.
  explicit ScreenServe(const std::string& scene = "") : child_(HELPER_PATH, {"serve"}, env(scene)) {
    child_.readLine();
  }
  rapidjson::Document request(const std::string& line) {
    child_.send(line + "\n");
    // Each request gets one reply line, awaited for up to 20 seconds.
    return parseJson(child_.readLine(20).value_or(""));
  }
  std::string socket() const { return dir_.file("desktop.sock"); }

 private:
  // `dir_` is declared before `child_`, so it already exists when this runs inside child_'s
  // initialiser. The control socket is always configured.
  std::vector<std::string> env(const std::string& scene) {
    std::vector<std::string> e{"ORVEL_SIM_CONTROL=" + socket()};
    if (!scene.empty()) e.push_back("ORVEL_SIM_SCENE=" + dir_.write("scene.json", scene));
    return e;
  }
  TempDir dir_;
  ChildProcess child_;
};

// The JPEG in an image record decodes to the width and height the record states.
void expectDecodable(const rapidjson::Value& image) {
  EXPECT_EQ(image["mime"], "image/jpeg");
  // The base64 JPEG is decoded and its own header dimensions are compared with the record's width
  // and height.
  auto size = jpegSize(base64Decode(image["data"].GetString()));
  ASSERT_TRUE(size);
  EXPECT_EQ(size->width, image["width"].GetUint());
  EXPECT_EQ(size->height, image["height"].GetUint());
}

TEST(ScreenWire, TheMainDisplayOfTheDemoDesktop) {
  ScreenServe serve;
  auto first = serve.request(R"({"id":1,"cmd":"screen"})");
  ASSERT_TRUE(first["ok"].GetBool()) << toJson(first);
  const auto& result = first["result"];
  EXPECT_EQ(toJson(result["display"]), R"({"id":1,"frame":[0.0,0.0,1512.0,982.0]})");
  // 3024 x 1964 pixels in full; the pixel limit is the tighter one.
  EXPECT_EQ(result["image"]["width"].GetUint(), 1331u);
  EXPECT_EQ(result["image"]["height"].GetUint(), 864u);
  // The scale is image pixels per display point: 1331 pixels across 1512 points.
  EXPECT_DOUBLE_EQ(result["scale"].GetDouble(), 1331.0 / 1512.0);
  expectDecodable(result["image"]);
  std::string id = result["snapshot"].GetString();
  EXPECT_EQ(id.size(), 8u);
  // The id is eight characters from lowercase letters and digits.
  EXPECT_EQ(id.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz"), std::string::npos) << id;

  auto second = serve.request(R"({"id":2,"cmd":"screen","args":{"display":1}})");
  ASSERT_TRUE(second["ok"].GetBool());
  // The id follows the picture, so the same screen captured again gives the same id.
  EXPECT_EQ(second["result"]["snapshot"], id.c_str()) << "the same screen gives the same id";

  // A window moved on screen changes the picture, and so the id.
  EXPECT_EQ(control(serve.socket(), R"({"cmd":"set-window","number":2001,"set":{"bounds":[300,200,800,600]}})"),
            R"({"ok":true})");
  auto moved = serve.request(R"({"id":3,"cmd":"screen"})");
  ASSERT_TRUE(moved["ok"].GetBool());
  EXPECT_NE(moved["result"]["snapshot"], id.c_str());
}

TEST(ScreenWire, ArgumentsChooseTheDisplayAndTheLimits) {
  ScreenServe serve;
  struct Case {
    const char* args;
    unsigned display;
    unsigned width, height;
  };
  // A fractional display number is truncated. A display given as a string, zero or a negative
  // number falls back to the main display. A maxEdge or maxPixels of zero or less sets no limit.
  // For example, maxEdge 300 on 1512 × 982 gives 300 × 195, and a maxPixels of 20000 allows 175 ×
  // 114 = 19950.
  const Case cases[] = {
      {R"({"display":2})", 2, 1430, 804},           // 1920 x 1080 at one pixel per point
      {R"({"display":2.7})", 2, 1430, 804},         // its integer value
      {R"({"display":"2"})", 1, 1331, 864},         // not a number: the main display
      {R"({"display":0})", 1, 1331, 864},
      {R"({"display":-2})", 1, 1331, 864},
      {R"({"maxEdge":300})", 1, 300, 195},
      {R"({"maxEdge":300.9,"maxPixels":0})", 1, 300, 195},
      {R"({"maxPixels":20000})", 1, 175, 114},
      {R"({"maxEdge":0,"maxPixels":-5})", 1, 1331, 864},
      {R"({"display":2,"maxEdge":5000,"maxPixels":5000000})", 2, 1920, 1080},
  };
  int id = 1;
  for (const auto& c : cases) {
    auto reply = serve.request(R"({"id":)" + std::to_string(id++) + R"(,"cmd":"screen","args":)" + c.args + "}");
    ASSERT_TRUE(reply["ok"].GetBool()) << c.args << " " << toJson(reply);
    const auto& result = reply["result"];
    EXPECT_EQ(result["display"]["id"].GetUint(), c.display) << c.args;
    EXPECT_EQ(result["image"]["width"].GetUint(), c.width) << c.args;
    EXPECT_EQ(result["image"]["height"].GetUint(), c.height) << c.args;
    double displayWidth = result["display"]["frame"][2].GetDouble();
    // Whatever the limits, the scale is always the image width divided by the display's width in
    // points.
    EXPECT_DOUBLE_EQ(result["scale"].GetDouble(), c.width / displayWidth) << c.args;
    expectDecodable(result["image"]);
  }
}

TEST(ScreenWire, ADisplayThatDoesNotExistCannotBeCaptured) {
  ScreenServe serve;
  // Unlike 0 or "2", which fall back to the main display, these ask for displays that are not
  // there. 4294967297 does not wrap onto display 1, and 1e30 is far out of range. Each fails as a
  // capture error.
  for (const char* display : {"3", "4294967297", "1e30"}) {
    auto reply = serve.request(std::string(R"({"id":1,"cmd":"screen","args":{"display":)") + display + "}}");
    ASSERT_FALSE(reply["ok"].GetBool()) << display;
    EXPECT_EQ(toJson(reply["error"]), R"({"code":"internal","message":"Couldn't capture that display"})") << display;
  }
}

TEST(ScreenWire, TheServiceFailingIsACaptureFailure) {
  ScreenServe serve(R"({"system": {"captureService": "fails"},
    "displays": [{"id": 1, "bounds": [0, 0, 800, 600], "main": true}]})");
  auto reply = serve.request(R"({"id":1,"cmd":"screen"})");
  ASSERT_FALSE(reply["ok"].GetBool());
  EXPECT_EQ(toJson(reply["error"]), R"({"code":"internal","message":"Couldn't capture that display"})");
}

TEST(ScreenWire, LockPermissionAndVersionAreCheckedInThatOrder) {
  struct Case {
    const char* system;
    const char* code;
    const char* message;
  };
  const char* locked = "The Mac is locked; ask the user to unlock it";
  const char* permission = "Orvel doesn't have the Screen Recording permission on this Mac";
  const char* version = "Screenshots need macOS 14 or later";
  const Case cases[] = {
      {R"({"os": "13.6", "screenRecording": false, "session": {"locked": true}})", "locked", locked},
      {R"({"os": "13.6", "screenRecording": false, "session": {"onConsole": false}})", "locked", locked},
      {R"({"os": "14.5", "screenRecording": false, "session": null})", "locked", locked},
      {R"({"os": "13.6", "screenRecording": false})", "no-screen-permission", permission},
      {R"({"os": "14.0", "screenRecording": false})", "no-screen-permission", permission},
      {R"({"os": "13.6"})", "unsupported-os", version},
  };
  for (const auto& c : cases) {
    ScreenServe serve(std::string(R"({"system": )") + c.system +
                      R"(, "displays": [{"id": 1, "bounds": [0, 0, 800, 600], "main": true}]})");
    auto reply = serve.request(R"({"id":1,"cmd":"screen"})");
    ASSERT_FALSE(reply["ok"].GetBool()) << c.system;
    EXPECT_EQ(reply["error"]["code"], c.code) << c.system;
    EXPECT_EQ(reply["error"]["message"], c.message) << c.system;
  }
  // On 14.0 with the permission and an unlocked screen it works.
  ScreenServe fine(R"({"system": {"os": "14.0"}, "displays": [{"id": 1, "bounds": [0, 0, 800, 600], "main": true}]})");
  EXPECT_TRUE(fine.request(R"({"id":1,"cmd":"screen"})")["ok"].GetBool());
}

}  // namespace
}  // namespace orvel::test
