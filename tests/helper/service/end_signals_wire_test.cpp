// A signal that asks serve to end (SIGTERM from the desktop app, SIGHUP or SIGINT from a terminal)
// ends it the way every other end does: a paste in progress puts the user's clipboard back first,
// the process-end work runs once even when more signals come meanwhile, and the process then ends
// as killed by the first signal.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <thread>

#include "service/desktop_record.h"
#include "support/child_process.h"
#include "support/control_socket.h"
#include "support/json.h"
#include "support/temp_dir.h"

namespace orvel::test {
namespace {

// The user's clipboard holds two types of one item; the editor has a text field to paste into.
constexpr const char* kPasteScene = R"({"system": {"os": "14.5"},
  "apps": [{"pid": 10, "name": "Editor", "active": true, "ax": {"children": [
    {"role": "AXWindow", "title": "Notes", "windowNumber": 501, "children": [
      {"role": "AXTextField", "value": "", "focused": true, "settable": ["AXValue"]}]}]}}],
  "windows": [{"number": 501, "owner": 10, "bounds": [100, 100, 400, 300], "title": "Notes"}],
  "pasteboard": {"items": [{"public.utf8-plain-text": "mine", "public.html": "<b>mine</b>"}], "changeCount": 4}})";

TEST(EndSignalsWire, APasteInProgressWhenSIGTERMComesPutsTheClipboardBack) {
  TempDir dir;
  std::string socket = dir.file("desktop.sock");
  ChildProcess serve(TEST_HELPER_PATH, {"serve"},
                     {"ORVEL_SIM_SCENE=" + dir.write("scene.json", kPasteScene), "ORVEL_SIM_CONTROL=" + socket});
  ASSERT_TRUE(serve.readLine()) << "no ready event";
  serve.send(R"({"id":1,"cmd":"test-record-at-end"})" "\n");
  ASSERT_TRUE(serve.readLine());
  serve.send(R"({"id":2,"cmd":"test-paste","args":{"pid":10,"text":"typed"}})" "\n");
  // The paste holds the user's clipboard for 300 ms after it put its own text there.
  ASSERT_TRUE(awaitPasteboard(socket, "typed")) << "the paste never began";
  serve.sendSignal(SIGTERM);
  ASSERT_TRUE(serve.wait()) << "still running";
  EXPECT_EQ(serve.endingSignal(), SIGTERM);

  auto pasteboard = lastLineStarting(serve.errors(), R"({"ok":true,"items")");
  ASSERT_TRUE(pasteboard.IsObject()) << "no pasteboard on standard error: " << serve.errors();
  EXPECT_EQ(toJson(pasteboard["items"]), R"([{"public.utf8-plain-text":"mine","public.html":"<b>mine</b>"}])");
}

// Window 501 notifies by default.
constexpr const char* kPinScene = R"({"system": {"os": "26.0"}, "apps": [{"pid": 10, "name": "Editor"}],
  "windows": [{"number": 501, "owner": 10, "bounds": [100, 100, 400, 300]}]})";

TEST(EndSignalsWire, MoreSignalsDuringTheEndWorkChangeNothing) {
  TempDir dir;
  ChildProcess serve(TEST_HELPER_PATH, {"serve"}, {"ORVEL_SIM_SCENE=" + dir.write("scene.json", kPinScene)});
  ASSERT_TRUE(serve.readLine()) << "no ready event";
  serve.send(R"({"id":1,"cmd":"test-keep-visible","args":{"window":501,"bounds":[100,100,400,300]}})" "\n");
  serve.send(R"({"id":2,"cmd":"test-slow-end"})" "\n");  // runs first at the end: registered last
  for (int id = 1; id <= 2; ++id) ASSERT_TRUE(serve.readLine()) << "no reply " << id;

  serve.sendSignal(SIGTERM);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (serve.errors().find("slow end work begins") == std::string::npos && std::chrono::steady_clock::now() < until) {
  }
  ASSERT_NE(serve.errors().find("slow end work begins"), std::string::npos) << "the end work never began";
  for (int number : {SIGINT, SIGHUP, SIGTERM}) serve.sendSignal(number);
  ASSERT_TRUE(serve.wait()) << "still running";

  EXPECT_EQ(serve.endingSignal(), SIGTERM) << "the first signal ends the process";
  std::string errors = serve.errors();
  EXPECT_NE(errors.find("slow end work ends"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("slow end work begins"), errors.rfind("slow end work begins")) << "ran twice: " << errors;
  auto record = lastLineStarting(errors, R"({"ok":true,"events")");
  ASSERT_TRUE(record.IsObject()) << "no record on standard error: " << errors;
  const auto& switches = record["occlusion"];
  ASSERT_EQ(switches.Size(), 2u) << toJson(switches);
  EXPECT_TRUE(switches[1]["enable"].GetBool()) << "the window got its setting back";
}

}  // namespace
}  // namespace orvel::test
