// The overlay through the real program: hold and release show and hide the bar in what the user
// sees, screen captures never show it, and the simulated user's click on Stop writes the event.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "service/picture.h"
#include "support/child_process.h"
#include "support/control_socket.h"
#include "support/json.h"
#include "support/temp_dir.h"

namespace orvel::test {
namespace {

// One small display at one pixel per point (every view is drawn whole, and slowly under the
// sanitizers), with a menu bar: the bar's top lies at 37 + 10 = 47. The window stays clear of the
// top strip, so the bar shows over the desktop colour.
constexpr const char* kScene = R"({
  "displays": [{"id": 1, "bounds": [0, 0, 600, 320], "pixelWidth": 600, "main": true,
                "visible": [0, 37, 600, 283]}],
  "apps": [{"pid": 410, "name": "TextEdit", "bundleId": "com.apple.TextEdit", "active": true}],
  "windows": [{"number": 2001, "owner": 410, "bounds": [120, 100, 400, 150], "title": "Notes"}]
})";

const Rgba kDesktop{46, 84, 122, 255};

class OverlayServe {
 public:
  // The program: the helper, or the test build with its extra commands.
  explicit OverlayServe(const char* program = HELPER_PATH)
      : child_(program, {"serve"},
               {"ORVEL_SIM_SCENE=" + dir_.write("scene.json", kScene), "ORVEL_SIM_CONTROL=" + socket()}) {
    EXPECT_TRUE(child_.readLine()) << "no ready event";
  }
  rapidjson::Document request(const std::string& line) {
    child_.send(line + "\n");
    return next();
  }
  rapidjson::Document next(double seconds = 10) { return parseJson(child_.readLine(seconds).value_or("")); }
  std::string socket() const { return dir_.file("desktop.sock"); }

  // What the user sees ("user-view") or what a capture sees ("screenshot").
  Picture view(const char* command) {
    std::string path = dir_.file(std::string(command) + ".png");
    std::string reply = control(socket(), std::string(R"({"cmd":")") + command + R"(","path":")" + path + "\"}");
    EXPECT_EQ(reply.rfind("{\"ok\":true", 0), 0u) << reply;
    auto picture = Picture::read(path);
    EXPECT_TRUE(picture) << "no picture at " << path;
    return picture.value_or(Picture{});
  }
  // Waits up to two seconds for what the user sees at the point to be (or not be) the desktop.
  bool waitForUserView(int x, int y, bool desktop) {
    for (int i = 0; i < 100; ++i) {
      if (same(view("user-view").at(x, y), kDesktop) == desktop) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

 private:
  TempDir dir_;
  ChildProcess child_;
};

// Just inside the bar's top edge at the middle of the display (above the label's letters), and a
// point of the left edge of the screen where the glow shows.
constexpr int kBarX = 300, kBarY = 48;
constexpr int kEdgeX = 0, kEdgeY = 160;

TEST(OverlayWire, HoldShowsTheBarToTheUserButNotToCapturesAndReleaseHidesIt) {
  OverlayServe serve;
  auto reply = serve.request(R"({"id":1,"cmd":"hold","args":{"app":"TextEdit","overlay":{}}})");
  EXPECT_EQ(toJson(reply), R"({"id":1,"ok":true,"result":{}})");
  ASSERT_TRUE(serve.waitForUserView(kBarX, kBarY, false)) << "the bar never showed";
  Picture user = serve.view("user-view");
  Rgba bar = user.at(kBarX, kBarY);
  EXPECT_LT(bar.r, 30) << "a dark capsule: " << text(bar);
  Rgba glow = user.at(kEdgeX, kEdgeY);
  EXPECT_GT(glow.b, kDesktop.b + 40) << "the blue glow at the screen's edge: " << text(glow);

  Picture capture = serve.view("screenshot");
  EXPECT_TRUE(same(capture.at(kBarX, kBarY), kDesktop)) << text(capture.at(kBarX, kBarY));
  EXPECT_TRUE(same(capture.at(kEdgeX, kEdgeY), kDesktop)) << text(capture.at(kEdgeX, kEdgeY));

  reply = serve.request(R"({"id":2,"cmd":"release"})");
  EXPECT_EQ(toJson(reply), R"({"id":2,"ok":true,"result":{}})");
  EXPECT_TRUE(serve.waitForUserView(kBarX, kBarY, true)) << "the bar stayed";
  EXPECT_TRUE(same(serve.view("user-view").at(kEdgeX, kEdgeY), kDesktop));
}

// The bar's leftmost and rightmost pixel along its middle line in what the user sees ({0, -1}
// when it is not there).
std::pair<int, int> barSpan(const Picture& user) {
  if (same(user.at(kBarX, 60), kDesktop)) return {0, -1};
  int left = kBarX, right = kBarX;
  while (left > 0 && !same(user.at(left - 1, 60), kDesktop)) --left;
  while (right + 1 < static_cast<int>(user.width) && !same(user.at(right + 1, 60), kDesktop)) ++right;
  return {left, right};
}
int barWidth(const Picture& user) {
  auto [left, right] = barSpan(user);
  return right - left + 1;
}

TEST(OverlayWire, HoldWithoutAnAppShowsTheUsingText) {
  OverlayServe serve;
  int widths[2] = {0, 0};
  const char* texts[2] = {"Busy", "Busy with a much longer sentence than before"};
  for (int i = 0; i < 2; ++i) {
    serve.request(std::string(R"({"id":1,"cmd":"hold","args":{"overlay":{"using":")") + texts[i] + R"("}}})");
    ASSERT_TRUE(serve.waitForUserView(kBarX, kBarY, false)) << texts[i];
    widths[i] = barWidth(serve.view("user-view"));
    serve.request(R"({"id":2,"cmd":"release"})");
    ASSERT_TRUE(serve.waitForUserView(kBarX, kBarY, true)) << texts[i];
  }
  EXPECT_GT(widths[0], 80) << "the capsule with its Stop button";
  EXPECT_GT(widths[1], widths[0] + 150) << "the bar grows with the text it shows";
}

TEST(OverlayWire, AScreenTakenWhileTheBarShowsDoesNotContainIt) {
  OverlayServe serve;
  // The screen's snapshot id is a hash of what it shows: the same id means the same picture.
  auto before = serve.request(R"({"id":1,"cmd":"screen"})");
  ASSERT_TRUE(before["ok"].GetBool()) << toJson(before);
  serve.request(R"({"id":2,"cmd":"hold","args":{"app":"TextEdit","overlay":{}}})");
  ASSERT_TRUE(serve.waitForUserView(kBarX, kBarY, false)) << "the bar never showed";
  auto during = serve.request(R"({"id":3,"cmd":"screen"})");
  ASSERT_TRUE(during["ok"].GetBool()) << toJson(during);
  EXPECT_EQ(during["result"]["snapshot"], before["result"]["snapshot"]) << "the capture shows neither bar nor glow";
  // A change the capture does see changes the id, so the comparison can fail.
  control(serve.socket(), R"({"cmd":"set-window","number":2001,"set":{"bounds":[140,100,400,150]}})");
  auto moved = serve.request(R"({"id":4,"cmd":"screen"})");
  EXPECT_NE(moved["result"]["snapshot"], before["result"]["snapshot"]);
}

TEST(OverlayWire, ReleaseWithoutAHoldLeavesARunningActsBarAlone) {
  OverlayServe serve(TEST_HELPER_PATH);
  // A command that shows the overlay as an act does, and ends it as an interrupted act does.
  serve.request(R"({"id":1,"cmd":"test-act-overlay","args":{"overlay":{},"app":410,"window":2001}})");
  ASSERT_TRUE(serve.waitForUserView(kBarX, kBarY, false)) << "the act's bar never showed";
  auto reply = serve.request(R"({"id":3,"cmd":"release"})");
  EXPECT_EQ(toJson(reply), R"({"id":3,"ok":true,"result":{}})");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a fade takes 0.18 s
  EXPECT_FALSE(same(serve.view("user-view").at(kBarX, kBarY), kDesktop)) << "the release hid the act's bar";
  // The act's own end still hides it: the comparison above can fail.
  serve.request(R"({"id":4,"cmd":"cancel","args":{"target":1}})");
  EXPECT_TRUE(serve.waitForUserView(kBarX, kBarY, true)) << "the cancelled act's bar stayed";
}

TEST(OverlayWire, TheUsersClickOnStopWritesTheUserStopEvent) {
  OverlayServe serve;
  serve.request(R"({"id":1,"cmd":"hold","args":{"overlay":{}}})");
  ASSERT_TRUE(serve.waitForUserView(kBarX, kBarY, false));
  // The bar's right end along its middle line; the Stop pill ends 3 points before it.
  Picture user = serve.view("user-view");
  int right = kBarX;
  while (right + 1 < static_cast<int>(user.width) && !same(user.at(right + 1, 60), kDesktop)) ++right;
  ASSERT_GT(right, kBarX);
  std::string click = R"({"cmd":"user-click","x":)" + std::to_string(right - 8) + R"(,"y":60})";
  std::string clicked = control(serve.socket(), click);
  EXPECT_EQ(clicked.rfind(R"({"ok":true,"window":)", 0), 0u) << clicked;
  EXPECT_NE(clicked, R"({"ok":true,"window":0})") << "the bar's window takes the click";
  auto event = serve.next(5);
  EXPECT_EQ(toJson(event), R"({"event":"user-stop","id":-1})");
  EXPECT_TRUE(serve.waitForUserView(kBarX, kBarY, true)) << "the Stop hides the bar";
}

TEST(OverlayWire, AHoldWithAHugeTextAnswersAndItsStopStopsAtOnce) {
  OverlayServe serve;
  auto hold = [&serve](int id, const std::string& working) {
    return serve.request(R"({"id":)" + std::to_string(id) + R"(,"cmd":"hold","args":{"app":"TextEdit","overlay":{"working":")" +
                         working + R"("}}})");
  };
  // A text too long for the bar but short to measure gives the bar's size for every longer one:
  // where its Stop button lies. (The fonts load here, too.)
  hold(1, std::string(300, 'M'));
  ASSERT_TRUE(serve.waitForUserView(kBarX, kBarY, false)) << "the bar never showed";
  int right = barSpan(serve.view("user-view")).second;
  ASSERT_GT(right, kBarX);
  serve.request(R"({"id":2,"cmd":"release"})");
  ASSERT_TRUE(serve.waitForUserView(kBarX, kBarY, true));

  std::string huge;
  while (huge.size() < (2u << 20)) huge += "Orvel is using {app} to tidy up a very long document. ";
  auto reply = hold(3, huge);
  auto answered = std::chrono::steady_clock::now();
  EXPECT_EQ(toJson(reply), R"({"id":3,"ok":true,"result":{}})");
  auto since = [&answered] { return std::chrono::steady_clock::now() - answered; };
  // The user clicks Stop as soon as it is there (until then the click meets the desktop).
  std::string click = R"({"cmd":"user-click","x":)" + std::to_string(right - 8) + R"(,"y":60})";
  std::string clicked;
  do {
    clicked = control(serve.socket(), click);
  } while (clicked == R"({"ok":true,"window":0})" && since() < std::chrono::milliseconds(200));
  auto event = serve.next(2);
  double ms = std::chrono::duration<double, std::milli>(since()).count();
  EXPECT_EQ(toJson(event), R"({"event":"user-stop","id":-1})") << "last click: " << clicked;
  EXPECT_LT(ms, 200) << "the user-stop event came " << ms << " ms after the hold's answer";
}

TEST(OverlayWire, UserClicksElsewhereWriteNothing) {
  OverlayServe serve;
  serve.request(R"({"id":1,"cmd":"hold","args":{"overlay":{}}})");
  ASSERT_TRUE(serve.waitForUserView(kBarX, kBarY, false));
  EXPECT_EQ(control(serve.socket(), R"({"cmd":"user-click","x":300,"y":170})"), R"({"ok":true,"window":2001})");
  EXPECT_EQ(control(serve.socket(), R"({"cmd":"user-click","x":50,"y":270,"phase":"press"})"),
            R"({"ok":true,"window":0})");
  EXPECT_EQ(control(serve.socket(), R"({"cmd":"user-click","x":1,"phase":"press"})"),
            R"({"ok":false,"error":"\"x\" and \"y\" must be numbers"})");
  // The next line is the reply to this request, not an event.
  auto reply = serve.request(R"({"id":2,"cmd":"release"})");
  EXPECT_EQ(toJson(reply), R"({"id":2,"ok":true,"result":{}})");
}

}  // namespace
}  // namespace orvel::test
