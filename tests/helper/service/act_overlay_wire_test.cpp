// What the user sees during an act, through the real program: the stop bar and the agent cursor at
// the step's point, and a click on Stop that tells the desktop app, which then cancels the run.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "service/act_serve.h"
#include "service/picture.h"

namespace orvel::test {
namespace {

// One small display at one pixel per point (views are drawn whole, and slowly under the
// sanitizers). The button lies in a web page that keeps saying it is loading, so the change watch
// of a click on it runs its longest (6 s): the run is slow enough to look at and to stop.
constexpr const char* kScene = R"({
  "displays": [{"id": 1, "bounds": [0, 0, 600, 320], "pixelWidth": 600, "main": true,
                "visible": [0, 37, 600, 283]}],
  "apps": [{"pid": 410, "name": "TextEdit", "bundleId": "com.apple.TextEdit", "active": true, "ax": {"children": [
    {"role": "AXWindow", "title": "Notes", "windowNumber": 2001, "children": [
      {"role": "AXWebArea", "title": "Page", "busy": true, "frame": [120, 122, 400, 128], "children": [
        {"role": "AXButton", "title": "Go", "frame": [340, 200, 60, 24], "actions": ["AXPress"]}]}]}]}}],
  "windows": [{"number": 2001, "owner": 410, "bounds": [120, 100, 400, 150], "title": "Notes"}]
})";

constexpr int kBarX = 300, kBarY = 48;  // just inside the bar's top edge
constexpr int kGoX = 370, kGoY = 212;   // the button's centre

class OverlayActServe : public ActServe {
 public:
  OverlayActServe() : ActServe(kScene) {}
  Picture view(const char* command) {
    std::string path = dir_.file(std::string(command) + ".png");
    auto reply = control(std::string(R"({"cmd":")") + command + R"(","path":")" + path + "\"}");
    EXPECT_TRUE(reply["ok"].GetBool()) << toJson(reply);
    return Picture::read(path).value_or(Picture{});
  }
  // Whether what the user sees differs from what a capture sees anywhere within `radius` of the point.
  bool overlaid(int x, int y, int radius) {
    Picture user = view("user-view");
    Picture plain = view("screenshot");
    for (int dy = -radius; dy <= radius; ++dy) {
      for (int dx = -radius; dx <= radius; ++dx) {
        if (!same(user.at(x + dx, y + dy), plain.at(x + dx, y + dy))) return true;
      }
    }
    return false;
  }
  template <typename Test>
  bool within(double seconds, Test test) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
      if (test()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  std::string startSlowRun() {
    look("TextEdit");
    std::string go = std::to_string(number("Go"));
    send(R"({"id":5,"cmd":"act","args":)" +
         withSnapshot(R"([{"do":"click","element":)" + go + R"(},{"do":"click","element":)" + go + "}]",
                      R"(,"overlay":{})") +
         "}");
    return go;
  }

 private:
  TempDir dir_;
};

TEST(ActOverlayWire, TheUserSeesTheBarAndTheAgentCursorAtTheStepsPoint) {
  OverlayActServe serve;
  serve.startSlowRun();
  EXPECT_TRUE(serve.within(3, [&] { return serve.overlaid(kBarX, kBarY, 0); })) << "no bar during the run";
  EXPECT_TRUE(serve.within(3, [&] { return serve.overlaid(kGoX, kGoY, 12); })) << "no cursor at the button";
  // The cursor is there, not everywhere: away from it the user sees what a capture sees.
  EXPECT_FALSE(serve.overlaid(200, 200, 12));
  serve.send(R"({"id":6,"cmd":"cancel","args":{"target":5}})");
}

TEST(ActOverlayWire, StopDuringARunTellsTheDesktopAppAndItsCancelStopsTheNextStep) {
  OverlayActServe serve;
  serve.startSlowRun();
  ASSERT_TRUE(serve.within(3, [&] { return serve.overlaid(kBarX, kBarY, 0); })) << "no bar during the run";
  // Once the cursor is at the button the first click is sent and watched (for seconds, as the page
  // keeps loading): the stop comes during the step, not before it.
  ASSERT_TRUE(serve.within(3, [&] { return serve.overlaid(kGoX, kGoY, 4); })) << "no cursor at the button";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // The Stop pill ends a few points before the bar's right end, along its middle line.
  Picture user = serve.view("user-view");
  Picture plain = serve.view("screenshot");
  int right = kBarX;
  while (right + 1 < static_cast<int>(user.width) && !same(user.at(right + 1, 60), plain.at(right + 1, 60))) ++right;
  ASSERT_GT(right, kBarX);
  auto clicked = serve.control(R"({"cmd":"user-click","x":)" + std::to_string(right - 8) + R"(,"y":60})");
  EXPECT_NE(toJson(clicked), R"({"ok":true,"window":0})") << "the bar takes the click";
  auto event = serve.nextWithin(5);
  ASSERT_TRUE(event.has_value());
  EXPECT_EQ(toJson(*event), R"({"event":"user-stop","id":5})");

  serve.send(R"({"id":6,"cmd":"cancel","args":{"target":5}})");
  ActRun run;
  for (int i = 0; i < 3; ++i) {
    run = serve.collect();
    if (run.reply.HasMember("id") && run.reply["id"].GetInt() == 5) break;
  }
  ASSERT_TRUE(run.reply["ok"].GetBool()) << toJson(run.reply);
  EXPECT_TRUE(run.step(0)["ok"].GetBool()) << toJson(run.reply);
  EXPECT_EQ(toJson(run.result()["stopped"]), R"({"step":2,"code":"cancelled","message":"stopped before this step"})");
}

}  // namespace
}  // namespace orvel::test
