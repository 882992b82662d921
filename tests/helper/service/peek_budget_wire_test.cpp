// The peek command keeps to its budget: it stops at its deadline or a cancel, and an application
// that lets one call time out is not asked again during the same peek.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "service/scene_serve.h"

namespace orvel::test {
namespace {

using Clock = std::chrono::steady_clock;

// Ten buttons in a row in window 301 (600 × 400 at 100, 100); with a look of at most 600 pixels
// the snapshot's pixels are points, and button i (1-based) lies at snapshot point (55i − 25, 25).
// `delay` is how long each button takes to answer a call.
std::string buttonsScene(double delay = 0) {
  std::string buttons;
  for (int i = 1; i <= 10; ++i) {
    if (i > 1) buttons += ",";
    buttons += R"({"role": "AXButton", "title": "B)" + std::to_string(i) + R"(", "frame": [)" +
               std::to_string(100 + 55 * (i - 1)) + R"(, 110, 50, 30], "delay": )" + std::to_string(delay) + "}";
  }
  return R"({"displays": [{"id": 1, "bounds": [0, 0, 1512, 982], "pixelWidth": 3024}],
  "apps": [{"pid": 30, "name": "Panel", "active": true, "ax": {"children": [
      {"role": "AXWindow", "title": "Buttons", "windowNumber": 301, "frame": [100, 100, 600, 400], "children": [)" +
         buttons + R"(]}]}}],
  "windows": [{"number": 301, "owner": 30, "bounds": [100, 100, 600, 400], "title": "Buttons"}]})";
}

// Every button by number, `rounds` times over, and a point on every button.
std::string allButtons(const std::string& sid, int rounds = 1) {
  std::string elements, points;
  for (int round = 0; round < rounds; ++round) {
    for (int i = 1; i <= 10; ++i) elements += (elements.empty() ? "" : ",") + std::to_string(i);
  }
  for (int i = 1; i <= 10; ++i) points += (i > 1 ? "," : "") + std::string("[") + std::to_string(55 * i - 25) + ", 25]";
  return R"({"snapshot": ")" + sid + R"(", "elements": [)" + elements + R"(], "points": [)" + points + "]}";
}

std::string lookAt(SceneServe& serve) {
  auto look = serve.ask("look", R"({"app": "Panel", "maxEdge": 600})");
  EXPECT_TRUE(look["ok"].GetBool()) << toJson(look);
  return look["result"]["snapshot"].GetString();
}

void stopAnswering(SceneServe& serve) {
  ASSERT_TRUE(serve.control(R"({"cmd":"set-app","pid":30,"set":{"answering":false}})")["ok"].GetBool());
}

// Reads lines until the reply to request `id`.
rapidjson::Document replyTo(SceneServe& serve, int id, double seconds = 30) {
  for (int line = 0; line < 4; ++line) {
    rapidjson::Document reply = serve.next(seconds);
    if (reply.HasMember("id") && reply["id"].IsInt() && reply["id"].GetInt() == id) return reply;
  }
  ADD_FAILURE() << "no reply to " << id;
  return rapidjson::Document();
}

TEST(PeekBudgetWire, APeekOfAnAppThatDoesNotAnswerEndsWithinItsBudget) {
  SceneServe serve(buttonsScene());
  std::string args = allButtons(lookAt(serve));
  stopAnswering(serve);

  // A budget of 100 ms. One wait for the application that runs the whole messaging timeout would
  // answer after 0.5 s at the earliest; the peek must answer before that.
  Clock::time_point start = Clock::now();
  serve.send(R"({"id":1,"cmd":"peek","timeoutMs":100,"args":)" + args + "}");
  std::optional<rapidjson::Document> reply = serve.nextWithin(0.4);
  double answeredAt = secondsSince(start);
  if (!reply) {
    serve.send(R"({"id":2,"cmd":"cancel","args":{"target":1}})");
    rapidjson::Document late = replyTo(serve, 1);
    ADD_FAILURE() << "no reply within 0.4 s; then " << toJson(late) << " after " << secondsSince(start) << " s";
    return;
  }
  EXPECT_EQ((*reply)["id"].GetInt(), 1);
  EXPECT_EQ(codeOf(*reply), "timeout") << toJson(*reply);
  EXPECT_EQ(messageOf(*reply), "stopped while checking the elements and points");
  EXPECT_FALSE(reply->HasMember("result"));
  EXPECT_LT(answeredAt, 0.4);
}

TEST(PeekBudgetWire, ACancelStopsAPeekBetweenItsElements) {
  // Each button takes 2 ms per call, so the whole peek, asked twenty times over, takes seconds.
  SceneServe serve(buttonsScene(0.002));
  std::string args = allButtons(lookAt(serve), 20);

  Clock::time_point start = Clock::now();
  serve.send(R"({"id":1,"cmd":"peek","args":)" + args + "}");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Clock::time_point cancelled = Clock::now();
  serve.send(R"({"id":2,"cmd":"cancel","args":{"target":1}})");
  rapidjson::Document reply = replyTo(serve, 1);

  EXPECT_EQ(codeOf(reply), "cancelled") << toJson(reply);
  EXPECT_EQ(messageOf(reply), "stopped while checking the elements and points");
  EXPECT_LT(secondsSince(cancelled), 0.1);
  EXPECT_GT(secondsSince(start), 0.3);
}

TEST(PeekBudgetWire, AnAppThatDoesNotAnswerIsAskedOnceAndWhatWasNotReadShowsAsUnread) {
  SceneServe serve(buttonsScene());
  std::string args = allButtons(lookAt(serve));
  stopAnswering(serve);

  Clock::time_point start = Clock::now();
  rapidjson::Document reply = serve.ask("peek", args, 30);
  // One call waits out the messaging timeout (0.5 s); twenty would take ten seconds.
  EXPECT_LT(secondsSince(start), 2.0);
  ASSERT_TRUE(reply["ok"].GetBool()) << toJson(reply);
  const auto& r = reply["result"];
  ASSERT_EQ(r["elements"].Size(), 10u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(toJson(r["elements"][i]), R"({"n":)" + std::to_string(i + 1) + R"(,"stale":true})");
  }
  ASSERT_EQ(r["points"].Size(), 10u);
  for (const auto& point : r["points"].GetArray()) {
    EXPECT_FALSE(point.HasMember("role")) << toJson(point);
    EXPECT_EQ(point["app"]["pid"].GetInt(), 30);
  }
  EXPECT_EQ(toJson(r["window"]), R"({"number":301,"title":""})");

  // Answering again, the next peek reads everything.
  ASSERT_TRUE(serve.control(R"({"cmd":"set-app","pid":30,"set":{"answering":true}})")["ok"].GetBool());
  rapidjson::Document again = serve.ask("peek", args);
  ASSERT_TRUE(again["ok"].GetBool()) << toJson(again);
  EXPECT_EQ(toJson(again["result"]["elements"][9]), R"({"n":10,"role":"AXButton","name":"B10"})");
  EXPECT_STREQ(again["result"]["points"][9]["name"].GetString(), "B10");
  EXPECT_STREQ(again["result"]["window"]["title"].GetString(), "Buttons");
}

TEST(PeekBudgetWire, OnAScreenSnapshotAnAppThatDoesNotAnswerIsAskedOnce) {
  SceneServe serve(buttonsScene());
  auto screen = serve.ask("screen", "{}");
  ASSERT_TRUE(screen["ok"].GetBool()) << toJson(screen);
  std::string sid = screen["result"]["snapshot"].GetString();
  double scale = screen["result"]["scale"].GetDouble();  // image pixels per point
  stopAnswering(serve);

  // The buttons' centres on the screen, (55i + 75, 125), in the image's pixels.
  std::string points;
  for (int i = 1; i <= 10; ++i) {
    points += (i > 1 ? "," : "") + std::string("[") + std::to_string((55 * i + 75) * scale) + ", " +
              std::to_string(125 * scale) + "]";
  }
  Clock::time_point start = Clock::now();
  rapidjson::Document reply = serve.ask("peek", R"({"snapshot": ")" + sid + R"(", "points": [)" + points + "]}", 30);
  // Who owns a point and what lies there are two questions to the application; asked of every
  // point, they would wait out the messaging timeout twenty times.
  EXPECT_LT(secondsSince(start), 2.0);
  ASSERT_TRUE(reply["ok"].GetBool()) << toJson(reply);
  ASSERT_EQ(reply["result"]["points"].Size(), 10u);
  for (const auto& point : reply["result"]["points"].GetArray()) {
    EXPECT_FALSE(point.HasMember("role")) << toJson(point);
    EXPECT_EQ(point["app"]["pid"].GetInt(), 30);  // from the window list
  }
}

}  // namespace
}  // namespace orvel::test
