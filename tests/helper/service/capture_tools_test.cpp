// screen-test and window-image, run as the desktop app runs them: exit statuses, and the image
// bytes decoded with libpng and TurboJPEG.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "observe/test_images.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace orvel::test {
namespace {

struct ToolRun {
  int status = -1;
  std::string out;
};

// Runs a subcommand against the demo desktop, or against `scene` when one is given.
ToolRun tool(const std::vector<std::string>& args, const std::string& scene = "") {
  TempDir dir;
  std::vector<std::string> env;
  if (!scene.empty()) env.push_back("ORVEL_SIM_SCENE=" + dir.write("scene.json", scene));
  ChildProcess child(HELPER_PATH, args, env);
  child.closeInput();
  ToolRun r;
  r.out = child.readAll(30);
  r.status = child.wait(30).value_or(-1);
  return r;
}

std::span<const std::uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// One display at one pixel per point; window 5 (of size 300 x 200) is listed by the capture
// service or not, on a system of the given version.
std::string smallScene(const std::string& system, bool shareable = true) {
  return R"({"system": )" + system + R"(,
    "displays": [{"id": 1, "bounds": [0, 0, 800, 600], "pixelWidth": 800, "main": true}],
    "apps": [{"pid": 10, "name": "Editor"}],
    "windows": [{"number": 5, "owner": 10, "bounds": [10, 10, 300, 200], "shareable": )" +
         (shareable ? "true" : "false") + "}]}";
}

TEST(CaptureTools, ScreenTestTellsWhetherAScreenshotCanBeTaken) {
  struct Case {
    std::string scene;  // empty: the demo desktop
    int status;
  };
  const Case cases[] = {
      {"", 0},
      {smallScene(R"({"os": "14.0"})"), 0},
      {smallScene(R"({"captureService": "fails"})"), 5},
      {R"({"system": {"os": "14.5"}})", 5},  // no display to capture
      {smallScene(R"({"screenRecording": false})"), 4},
      {smallScene(R"({"os": "13.6"})"), 6},
      {smallScene(R"({"os": "13.6", "screenRecording": false})"), 4},  // the permission is tested first
  };
  for (const auto& c : cases) {
    ToolRun r = tool({"screen-test"}, c.scene);
    EXPECT_EQ(r.status, c.status) << c.scene;
    EXPECT_EQ(r.out, "") << c.scene;
  }
  EXPECT_EQ(tool({"screen-test", "now"}).status, 2);
}

TEST(CaptureTools, WindowImageWritesASmallWindowAsPng) {
  // Window 2001 of the demo desktop is 800 x 600 points at two pixels per point; a max edge
  // below 200 counts as 200.
  struct Case {
    const char* maxEdge;
    std::size_t width, height;
  };
  const Case cases[] = {{"50", 200, 150}, {"-7", 200, 150}, {"edge", 200, 150}, {"640", 640, 480}, {"640.9", 640, 480}};
  for (const auto& c : cases) {
    ToolRun r = tool({"window-image", "2001", c.maxEdge});
    ASSERT_EQ(r.status, 0) << c.maxEdge;
    auto png = decodePng(bytesOf(r.out));
    ASSERT_TRUE(png) << c.maxEdge;
    EXPECT_EQ(png->width, c.width) << c.maxEdge;
    EXPECT_EQ(png->height, c.height) << c.maxEdge;
    // The file ends with the PNG's end chunk: no newline or anything else after it.
    EXPECT_EQ(r.out.substr(r.out.size() - 8), std::string("IEND\xae\x42\x60\x82", 8)) << c.maxEdge;
  }
}

TEST(CaptureTools, WindowImageWritesJpegWhenThePngWouldBeTooLarge) {
  // 1000 x 700 pixels of noise: its PNG takes about 2.8 MB, above the 1.5 MiB limit.
  const char* scene = R"({
    "displays": [{"id": 1, "bounds": [0, 0, 1200, 900], "pixelWidth": 1200, "main": true}],
    "apps": [{"pid": 10, "name": "Noise", "ax": {"children": [
      {"role": "AXWindow", "windowNumber": 5, "frame": [0, 0, 1000, 700], "children": [
        {"role": "AXImage", "frame": [0, 0, 1000, 700], "image": "noise"}]}]}}],
    "windows": [{"number": 5, "owner": 10, "bounds": [0, 0, 1000, 700]}]})";
  ToolRun r = tool({"window-image", "5", "1000"}, scene);
  ASSERT_EQ(r.status, 0);
  EXPECT_FALSE(decodePng(bytesOf(r.out)));
  auto size = jpegSize(bytesOf(r.out));
  ASSERT_TRUE(size);
  EXPECT_EQ(size->width, 1000u);
  EXPECT_EQ(size->height, 700u);
  EXPECT_EQ(r.out.substr(r.out.size() - 2), "\xff\xd9") << "ends with the JPEG's end marker";

  // The same window at 500 pixels fits as PNG.
  ToolRun small = tool({"window-image", "5", "500"}, scene);
  ASSERT_EQ(small.status, 0);
  auto png = decodePng(bytesOf(small.out));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width, 500u);
  EXPECT_EQ(png->height, 350u);
}

TEST(CaptureTools, WindowImageExitStatuses) {
  struct Case {
    std::vector<std::string> args;
    std::string scene;
    int status;
  };
  const Case cases[] = {
      {{"window-image", "99", "400"}, "", 5},                 // no such window
      {{"window-image", "window", "400"}, "", 5},             // reads as window 0
      {{"window-image", "-2001", "400"}, "", 5},
      {{"window-image", "4294969297", "400"}, "", 5},          // beyond window numbers: not 2001 wrapped
      {{"window-image", "5", "400"}, smallScene(R"({"os": "14.5"})", false), 5},  // unlisted, no second route
      {{"window-image", "5", "400"}, smallScene(R"({"os": "26.0"})", false), 0},  // the window server's route
      {{"window-image", "5", "400"}, smallScene(R"({"os": "26.0", "captureService": "fails"})"), 0},
      {{"window-image", "5", "400"}, smallScene(R"({"screenRecording": false})"), 4},
      {{"window-image", "5", "400"}, smallScene(R"({"os": "13.6"})"), 6},
      {{"window-image", "5", "400"}, smallScene(R"({"os": "13.6", "screenRecording": false})"), 4},
      {{"window-image", "5"}, "", 2},
      {{"window-image", "5", "400", "png"}, "", 2},
  };
  for (const auto& c : cases) {
    ToolRun r = tool(c.args, c.scene);
    EXPECT_EQ(r.status, c.status) << c.args[1] << " " << c.scene;
    if (c.status != 0) {
      EXPECT_EQ(r.out, "") << c.args[1] << " " << c.scene;
    }
  }
}

}  // namespace
}  // namespace orvel::test
