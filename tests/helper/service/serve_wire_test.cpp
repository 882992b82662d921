// The serve protocol as the desktop app sees it: the real program, JSON lines through pipes.
#include <gtest/gtest.h>

#include <chrono>
#include <map>

#include "serve_session.h"
#include "support/control_socket.h"
#include "support/json.h"
#include "support/temp_dir.h"

namespace orvel::test {
namespace {

// `readyLine` is filled as soon as the `Serve` is built, before anything is sent. The member count
// of exactly 4 means any extra key in the ready event fails this test.
TEST(ServeWire, ReadyEventComesFirstAndNamesTheSystem) {
  Serve serve(HELPER_PATH);
  auto ready = parseJson(serve.readyLine);
  ASSERT_TRUE(ready.IsObject());
  EXPECT_STREQ(ready["event"].GetString(), "ready");
  EXPECT_EQ(ready["protocol"].GetInt(), 1);
  EXPECT_STREQ(ready["macos"].GetString(), "14.5");
  EXPECT_GT(ready["pid"].GetInt(), 0);
  EXPECT_EQ(ready.MemberCount(), 4u);
}

// The reply must have exactly three top-level members (id, ok and result), and result exactly the
// seven status keys, so adding or dropping a status key breaks both counts.
TEST(ServeWire, StatusRepliesWithItsSevenKeys) {
  Serve serve(HELPER_PATH);
  serve.send(R"({"id":1,"cmd":"status"})");
  auto reply = serve.next();
  ASSERT_TRUE(reply["ok"].GetBool());
  const auto& result = reply["result"];
  for (const char* key : {"trusted", "screen", "locked", "capture", "postToPid", "idle", "sky"}) {
    EXPECT_TRUE(result.HasMember(key)) << key;
  }
  EXPECT_EQ(result.MemberCount(), 7u);
  EXPECT_EQ(reply.MemberCount(), 3u);
}

// In order these are: not JSON, an array, an unterminated object, a string id, a non-string cmd,
// no id, a null id and an empty line. The next line read answers id 7, which proves none of them
// wrote anything.
TEST(ServeWire, LinesThatAreNoRequestGetNoReply) {
  Serve serve;
  for (const char* junk : {"junk", "[1,2]", "{", R"({"id":"1","cmd":"status"})", R"({"id":1,"cmd":5})",
                           R"({"cmd":"status"})", R"({"id":null,"cmd":"status"})", ""}) {
    serve.send(junk);
  }
  serve.send(R"({"id":7,"cmd":"status"})");
  auto reply = serve.next();
  EXPECT_EQ(reply["id"].GetInt(), 7);
}

// An unknown command name fails with code bad-request and the name in the message. Unlike a step
// error, the error object has no step member.
TEST(ServeWire, UnknownCommandIsABadRequest) {
  Serve serve;
  serve.send(R"({"id":4,"cmd":"dance","args":{"x":1}})");
  auto reply = serve.next();
  EXPECT_FALSE(reply["ok"].GetBool());
  EXPECT_EQ(errorCode(reply), "bad-request");
  EXPECT_EQ(errorMessage(reply), "unknown command dance");
  EXPECT_FALSE(reply["error"].HasMember("step"));
}

// The reply echoes each id exactly as it was written, so 3.0 stays "3.0" instead of being
// reformatted as 3. That is why these checks search the raw `lastLine` text and not the parsed
// number.
TEST(ServeWire, IdsAreEchoedUnchangedAndEventsCarryTheIntegerForm) {
  Serve serve;
  serve.send(R"({"id":12,"cmd":"status"})");
  serve.next();
  EXPECT_NE(serve.lastLine.find("\"id\":12,"), std::string::npos) << serve.lastLine;
  serve.send(R"({"id":3.0,"cmd":"status"})");
  serve.next();
  EXPECT_NE(serve.lastLine.find("\"id\":3.0,"), std::string::npos) << serve.lastLine;
  // test-step sends one step event (step 1, via "ax") before its reply. The event's id -7 shows
  // truncation toward zero, since flooring -7.9 would give -8.
  serve.send(R"({"id":-7.9,"cmd":"test-step"})");
  auto event = serve.next();
  EXPECT_STREQ(event["event"].GetString(), "step");
  EXPECT_EQ(event["id"].GetInt(), -7);
  EXPECT_EQ(event["step"].GetInt(), 1);
  EXPECT_STREQ(event["via"].GetString(), "ax");
  // This is the final reply, which comes after the step event and still carries the id's original
  // text, -7.9.
  serve.next();
  EXPECT_NE(serve.lastLine.find("\"id\":-7.9,"), std::string::npos) << serve.lastLine;
}

// Only a top-level numeric timeoutMs counts. With none the budget is 15 s, 0 and -5 are raised to
// 0.1 s, 2500 ms gives 2.5 s and 1000000 ms is capped at 120 s. A string value or one nested in
// args is ignored and leaves the 15 s default.
TEST(ServeWire, TimeBudgetIsClampedAndReadFromTheTopLevel) {
  struct Case {
    const char* budget;  // the timeoutMs member, or "" for none
    // The expected budget in seconds. The reply must fall in (seconds - 0.05, seconds], which
    // allows up to 50 ms already spent before the handler reads it.
    double seconds;
  };
  const Case cases[] = {
      {"", 15}, {R"(,"timeoutMs":0)", 0.1}, {R"(,"timeoutMs":-5)", 0.1}, {R"(,"timeoutMs":2500)", 2.5},
      {R"(,"timeoutMs":1000000)", 120}, {R"(,"timeoutMs":"900")", 15}, {R"(,"args":{"timeoutMs":900})", 15},
  };
  Serve serve;
  for (const Case& c : cases) {
    serve.send(std::string(R"({"id":1,"cmd":"test-seconds-left")") + c.budget + "}");
    auto reply = serve.next();
    double left = reply["result"]["secondsLeft"].GetDouble();
    EXPECT_LE(left, c.seconds) << c.budget;
    EXPECT_GT(left, c.seconds - 0.05) << c.budget;
  }
}

// Commands run one after another in arrival order. While id 1 sleeps, id 2 waits in the queue, and
// the cancel is answered first with an empty result object. Once id 1 finishes, id 2 is answered
// as cancelled without running.
TEST(ServeWire, CancelOfAQueuedCommandStopsItBeforeItStarts) {
  Serve serve;
  serve.send(R"({"id":1,"cmd":"test-sleep","args":{"ms":300}})");
  serve.send(R"({"id":2,"cmd":"status"})");
  serve.send(R"({"id":3,"cmd":"cancel","args":{"target":2}})");
  auto cancel = serve.next();
  EXPECT_EQ(cancel["id"].GetInt(), 3);
  EXPECT_TRUE(cancel["ok"].GetBool());
  EXPECT_TRUE(cancel["result"].IsObject() && cancel["result"].MemberCount() == 0);
  auto first = serve.next();
  EXPECT_EQ(first["id"].GetInt(), 1);
  EXPECT_TRUE(first["ok"].GetBool());
  auto second = serve.next();
  EXPECT_EQ(second["id"].GetInt(), 2);
  EXPECT_EQ(errorCode(second), "cancelled");
  EXPECT_EQ(errorMessage(second), "stopped before it started");
}

// The cancel target is matched by its full numeric value, so 2.5 hits the command with id 2.5. The
// reply order is cancel, then sleep, then the cancelled status.
TEST(ServeWire, CancelOfAFractionalIdCancelsThatCommand) {
  Serve serve;
  serve.send(R"({"id":1,"cmd":"test-sleep","args":{"ms":300}})");
  serve.send(R"({"id":2.5,"cmd":"status"})");
  serve.send(R"({"id":3,"cmd":"cancel","args":{"target":2.5}})");
  serve.next();
  serve.next();
  auto cancelled = serve.next();
  EXPECT_EQ(cancelled["id"].GetDouble(), 2.5);
  EXPECT_EQ(errorCode(cancelled), "cancelled");
}

// test-until-stopped first sends a step event with via "running", so by the time the cancel is
// sent the command is running and not queued.
TEST(ServeWire, CancelWhileRunningIsAnsweredAtOnceAndStopsTheCommand) {
  Serve serve;
  serve.send(R"({"id":1,"cmd":"test-until-stopped"})");
  EXPECT_STREQ(serve.next()["via"].GetString(), "running");
  serve.send(R"({"id":2,"cmd":"cancel","args":{"target":1}})");
  // The two replies come from two threads, in either order.
  std::map<int, rapidjson::Document> replies;
  for (int i = 0; i < 2; ++i) {
    auto reply = serve.next(2);
    int id = reply["id"].GetInt();
    replies[id] = std::move(reply);
  }
  // This holds only if both ids arrived; two replies with the same id would leave the sum at 1.
  ASSERT_EQ(replies.count(1) + replies.count(2), 2u);
  EXPECT_TRUE(replies[2]["ok"].GetBool());
  EXPECT_EQ(errorCode(replies[1]), "cancelled");
  EXPECT_EQ(errorMessage(replies[1]), "stopped while testing");
}

// The 150 ms budget ends a command that would otherwise never stop, and its failure code is
// timeout rather than cancelled.
TEST(ServeWire, DeadlineStopsARunningCommandWithTimeout) {
  Serve serve;
  serve.send(R"({"id":1,"cmd":"test-until-stopped","timeoutMs":150})");
  serve.next();  // it runs
  auto reply = serve.next(3);
  EXPECT_EQ(errorCode(reply), "timeout");
}

// These three commands are each answered in order while command 1 keeps running. A cancel without
// a target does not stop it: only the targeted cancel sent afterwards produces its cancelled
// reply.
TEST(ServeWire, HoldReleaseAndCancelWithoutTargetAnswerAtOnceDuringALongCommand) {
  Serve serve;
  serve.send(R"({"id":1,"cmd":"test-until-stopped"})");
  serve.next();  // it runs
  serve.send(R"({"id":2,"cmd":"hold","args":{"overlay":{}}})");
  serve.send(R"({"id":3,"cmd":"release"})");
  serve.send(R"({"id":4,"cmd":"cancel"})");
  for (int id : {2, 3, 4}) {
    auto reply = serve.next(1);
    EXPECT_EQ(reply["id"].GetInt(), id);
    EXPECT_TRUE(reply["ok"].GetBool());
  }
  serve.send(R"({"id":5,"cmd":"cancel","args":{"target":1}})");
  serve.next();
  EXPECT_EQ(errorCode(serve.next()), "cancelled");
}

// A cancel for an id not seen yet is remembered. The later id 50.0 equals 50 by value and is
// stopped before it starts. Its entry is then dropped, so a second id 50 runs normally.
TEST(ServeWire, ACancelledIdThatComesLaterIsStoppedBeforeItStarts) {
  Serve serve;
  serve.send(R"({"id":1,"cmd":"cancel","args":{"target":50}})");
  serve.next();
  serve.send(R"({"id":50.0,"cmd":"status"})");
  auto reply = serve.next();
  EXPECT_EQ(errorMessage(reply), "stopped before it started");
  serve.send(R"({"id":50,"cmd":"status"})");  // the set forgot the id once it ran
  EXPECT_TRUE(serve.next()["ok"].GetBool());
}

// A failure reply is built even when a handler gives no proper result. No result at all gives
// internal with "the command returned nothing". An error with no code or message gives "internal"
// for both. A step error keeps its own code, message and step number.
TEST(ServeWire, HandlersThatMisbehaveStillGetAFailureReply) {
  struct Case {
    const char* cmd;
    const char* code;
    const char* message;
    int step;
  };
  const Case cases[] = {
      {"test-nothing", "internal", "the command returned nothing", 0},
      {"test-bare-error", "internal", "internal", 0},
      {"test-step-error", "element-stale", "gone", 3},
  };
  Serve serve;
  for (const Case& c : cases) {
    serve.send(std::string(R"({"id":9,"cmd":")") + c.cmd + R"("})");
    auto reply = serve.next();
    EXPECT_EQ(errorCode(reply), c.code) << c.cmd;
    EXPECT_EQ(errorMessage(reply), c.message) << c.cmd;
    // The step member must be present exactly when the case expects a positive step, and absent
    // for step 0.
    EXPECT_EQ(reply["error"].HasMember("step"), c.step > 0) << c.cmd;
    if (c.step > 0) {
      EXPECT_EQ(reply["error"]["step"].GetInt(), c.step);
    }
  }
}

// A string in args is treated as an empty object, so test-sleep runs as if no args were given and
// succeeds.
TEST(ServeWire, ArgumentsThatAreNoObjectCountAsEmpty) {
  Serve serve;
  serve.send(R"({"id":1,"cmd":"test-sleep","args":"fast"})");
  EXPECT_TRUE(serve.next()["ok"].GetBool());
}

// Closing standard input does not drop queued work. Both replies still come in order, and only
// then does the process exit with status 0.
TEST(ServeWire, EndOfInputLetsQueuedCommandsReplyThenExitsZero) {
  Serve serve;
  serve.send(R"({"id":1,"cmd":"test-sleep","args":{"ms":200}})");
  serve.send(R"({"id":2,"cmd":"status"})");
  serve.child().closeInput();
  EXPECT_EQ(serve.next()["id"].GetInt(), 1);
  EXPECT_EQ(serve.next()["id"].GetInt(), 2);
  EXPECT_EQ(serve.child().wait(), 0);
}

// `child().send` writes the text with no line break after it, so end of input alone must end this
// last request.
TEST(ServeWire, ALastLineWithoutLineBreakStillCounts) {
  Serve serve;
  serve.child().send(R"({"id":5,"cmd":"status"})");
  serve.child().closeInput();
  EXPECT_EQ(serve.next()["id"].GetInt(), 5);
  EXPECT_EQ(serve.child().wait(), 0);
}

// With the reading end closed, writing the status reply fails. That failure ends the process,
// which reports status 0.
TEST(ServeWire, AClosedOutputEndsTheProcessWithStatusZero) {
  Serve serve;
  serve.child().closeOutput();
  serve.send(R"({"id":1,"cmd":"status"})");
  EXPECT_EQ(serve.child().wait(), 0);
}

}  // namespace
}  // namespace orvel::test

namespace orvel::test {
namespace {

// ORVEL_SIM_CONTROL names a socket through which the test changes the simulated desktop while
// serve runs. The next status shows the session locked and idle under 1 s, because idleSeconds was
// set to 0. A malformed control message gets an error reply and leaves the serve session working.
TEST(ServeWire, TheControlChannelChangesTheDesktopWhileTheHelperRuns) {
  TempDir dir;
  std::string socket = dir.file("control.sock");
  Serve serve(HELPER_PATH, {"ORVEL_SIM_CONTROL=" + socket});
  serve.send(R"({"id":1,"cmd":"status"})");
  EXPECT_FALSE(serve.next()["result"]["locked"].GetBool());
  EXPECT_EQ(control(socket, R"({"cmd":"system","set":{"session":{"locked":true},"idleSeconds":0}})"),
            "{\"ok\":true}");
  EXPECT_EQ(control(socket, "{\"cmd\":"), "{\"ok\":false,\"error\":\"not a JSON object\"}");
  serve.send(R"({"id":2,"cmd":"status"})");
  auto status = serve.next();
  EXPECT_TRUE(status["result"]["locked"].GetBool());
  EXPECT_LT(status["result"]["idle"].GetDouble(), 1);
}

}  // namespace
}  // namespace orvel::test

