// The protocol's schema (docs/serve.schema.json) catches lines that drift from it, the check of a
// conversation ties each reply to the command it answers, and every serve process of the wire
// tests is checked (serve_lines_checked.cpp).
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/pointer.h>

#include "support/child_process.h"
#include "support/json.h"
#include "support/serve_lines.h"
#include "support/serve_schema.h"

namespace orvel::test {
namespace {

// Sample lines that each fit their definition. The drift test mutates one member of a copy, and
// the whole-schema test checks every one of them against the root.
constexpr const char* kStatus =
    R"({"id":1,"ok":true,"result":{"trusted":true,"screen":true,"locked":false,"capture":true,"postToPid":"skylight",)"
    R"("idle":30.5,"sky":{"tested":false,"focus":false,"click":false,"occlusion":false,"capture":false}}})";
constexpr const char* kApps =
    R"({"id":1,"ok":true,"result":{"apps":[{"name":"TextEdit","names":["TextEdit"],"bundleId":"com.apple.TextEdit",)"
    R"("pid":410,"front":true,"hidden":false,"windows":[{"number":2001,"title":"Shopping list.txt",)"
    R"("frame":[120.0,90.0,800.0,600.0],"display":1}]}],"displays":[{"id":1,"frame":[0.0,0.0,1512.0,982.0],"main":true}]}})";
constexpr const char* kLook =
    R"({"id":1,"ok":true,"result":{"snapshot":"4wk7m4uv","app":{"name":"TextEdit","names":["TextEdit"],)"
    R"("bundleId":"com.apple.TextEdit","pid":410,"front":true},"window":{"number":2001,"title":"Shopping list.txt",)"
    R"("frame":[120.0,90.0,800.0,600.0]},"scale":1.5,"nodes":[{"d":0,"role":"AXWindow","name":"Shopping list.txt"},)"
    R"({"d":1,"role":"AXTextArea","value":"milk","focused":true,"at":[608,486],"n":4}],"concealed":"minimized",)"
    R"("image":{"mime":"image/jpeg","width":1238,"height":929,"data":"/9j/4AAQSkZJRg=="}}})";
constexpr const char* kPeek =
    R"({"id":1,"ok":true,"result":{"app":{"name":"TextEdit","names":["TextEdit"],"bundleId":"com.apple.TextEdit","pid":410},)"
    R"("elements":[{"n":4,"role":"AXTextArea","name":"","value":"x"},{"n":99,"stale":true}],)"
    R"("points":[{"x":600,"y":400,"role":"AXTextArea","name":""}],"window":{"number":2001,"title":"Shopping list.txt"}}})";
// Step 2 failed, so it carries an error, and the stop record names that step and its code.
constexpr const char* kAct =
    R"({"id":1,"ok":true,"result":{"steps":[{"n":1,"ok":true,"via":"ax","outcome":"done","evidence":"The field's value now contains the text"},)"
    R"({"n":2,"ok":false,"via":"app","outcome":"no_change","evidence":"It didn't","error":"no-change"}],)"
    R"("stopped":{"step":2,"code":"no-change","message":"It didn't"},"restoredFront":{"app":"Finder"}}})";
constexpr const char* kFailure = R"({"id":1,"ok":false,"error":{"code":"app-not-found","message":"Notes isn't running"}})";
constexpr const char* kUnknown = R"({"id":1,"ok":false,"error":{"code":"bad-request","message":"unknown command dance"}})";
constexpr const char* kEmpty = R"({"id":1,"ok":true,"result":{}})";
// The ready event, which a conversation checker requires as the first line the helper writes.
constexpr const char* kReady = R"({"event":"ready","protocol":1,"macos":"14.5","pid":4242})";
// A step event for request id 5; it fits the conversation only while an act with that id is
// pending.
constexpr const char* kStep = R"({"event":"step","id":5,"step":1,"via":"ax"})";
// A user-stop event with id -1; it is accepted even while nothing runs.
constexpr const char* kUserStop = R"({"event":"user-stop","id":-1})";

// Each case parses a good line, checks that it fits, then sets or erases one member through a JSON
// pointer. The resulting fault must begin with the reported pointer followed by ": ". A missing
// member or a forbidden pairing is reported at the enclosing object: erasing /result/idle, for
// example, is reported at /result.
TEST(ServeSchema, ALineThatDriftsFromTheProtocolIsCaughtWhereItDrifts) {
  struct Case {
    const char* name;
    const char* definition;
    const char* good;
    // When `value` is null the member is erased instead; "a frame of three numbers" erases index 3
    // of a four-number frame and expects the fault at the frame.
    const char* member;  // a JSON pointer: set to `value`, or removed when `value` is null
    const char* value;
    const char* reported;  // the member the fault names
  };
  // Some cases pair a value that is legal elsewhere with a definition that rejects it, such as a
  // known error code under look, or internal as an unknown command's code. These show that the
  // check follows the named definition and not just the general shape.
  const Case cases[] = {
      {"an extra key in a status result", "#/definitions/reply/status", kStatus, "/result/extra", "1", "/result/extra"},
      {"ok as a string", "#/definitions/reply/status", kStatus, "/ok", R"("true")", "/ok"},
      {"a status key of the wrong type", "#/definitions/reply/status", kStatus, "/result/locked", "0", "/result/locked"},
      {"a status key missing", "#/definitions/reply/status", kStatus, "/result/idle", nullptr, "/result"},
      {"desktop without unavailable", "#/definitions/reply/status", kStatus, "/result/desktop", R"("linux")", "/result"},
      {"an unknown error code", "#/definitions/reply/look", kFailure, "/error/code", R"("no-such-code")", "/error/code"},
      {"a code the command never answers", "#/definitions/reply/look", kFailure, "/error/code", R"("snapshot-gone")",
       "/error/code"},
      {"an error without its message", "#/definitions/reply/look", kFailure, "/error/message", nullptr, "/error"},
      {"an error's step of 0", "#/definitions/reply/look", kFailure, "/error/step", "0", "/error/step"},
      {"a reply with both result and error", "#/definitions/reply/look", kFailure, "/result", "{}", "/result"},
      {"a window number as text", "#/definitions/reply/apps", kApps, "/result/apps/0/windows/0/number", R"("2001")",
       "/result/apps/0/windows/0/number"},
      {"a frame of three numbers", "#/definitions/reply/apps", kApps, "/result/displays/0/frame/3", nullptr,
       "/result/displays/0/frame"},
      {"offScreen false", "#/definitions/reply/apps", kApps, "/result/apps/0/windows/0/offScreen", "false",
       "/result/apps/0/windows/0/offScreen"},
      {"a bundle id that is a number", "#/definitions/reply/apps", kApps, "/result/apps/0/bundleId", "7",
       "/result/apps/0/bundleId"},
      {"a look without its snapshot", "#/definitions/reply/look", kLook, "/result/snapshot", nullptr, "/result"},
      {"a snapshot id of the wrong form", "#/definitions/reply/look", kLook, "/result/snapshot", R"("4WK7")",
       "/result/snapshot"},
      {"a fractional position", "#/definitions/reply/look", kLook, "/result/nodes/1/at/0", "608.5",
       "/result/nodes/1/at/0"},
      {"an unknown member of an element", "#/definitions/reply/look", kLook, "/result/nodes/1/title", R"("x")",
       "/result/nodes/1/title"},
      {"focused false", "#/definitions/reply/look", kLook, "/result/nodes/1/focused", "false", "/result/nodes/1/focused"},
      {"webHidden beside concealed", "#/definitions/reply/look", kLook, "/result/webHidden", "true", "/result"},
      {"an image with an imageError", "#/definitions/reply/look", kLook, "/result/imageError", R"("CAPTURE_FAILED")",
       "/result"},
      {"an unknown cut", "#/definitions/reply/look", kLook, "/result/cut", R"("time")", "/result/cut"},
      {"image data that is not base64", "#/definitions/reply/look", kLook, "/result/image/data", R"("not base64!")",
       "/result/image/data"},
      {"a PNG image", "#/definitions/reply/look", kLook, "/result/image/mime", R"("image/png")", "/result/image/mime"},
      {"a stale element with a role", "#/definitions/reply/peek", kPeek, "/result/elements/1/role", R"("AXButton")",
       "/result/elements/1"},
      {"an element's role without its name", "#/definitions/reply/peek", kPeek, "/result/elements/0/name", nullptr,
       "/result/elements/0"},
      {"a point without y", "#/definitions/reply/peek", kPeek, "/result/points/0/y", nullptr, "/result/points/0"},
      {"a point's app with front", "#/definitions/reply/peek", kPeek, "/result/points/0/app",
       R"({"name":"A","names":[],"bundleId":null,"pid":3,"front":true})", "/result/points/0/app/front"},
      {"a step outcome that is no outcome", "#/definitions/reply/act", kAct, "/result/steps/0/outcome", R"("maybe")",
       "/result/steps/0/outcome"},
      {"a step that succeeded with an error", "#/definitions/reply/act", kAct, "/result/steps/0/error",
       R"("internal")", "/result/steps/0"},
      {"a failed step without its error", "#/definitions/reply/act", kAct, "/result/steps/1/error", nullptr,
       "/result/steps/1"},
      {"no_change on a step that succeeded", "#/definitions/reply/act", kAct, "/result/steps/0/outcome",
       R"("no_change")", "/result/steps/0/outcome"},
      {"a via that is no route", "#/definitions/reply/act", kAct, "/result/steps/0/via", R"("mouse")",
       "/result/steps/0/via"},
      {"a stop record without its step", "#/definitions/reply/act", kAct, "/result/stopped/step", nullptr,
       "/result/stopped"},
      {"a cancel reply with a result", "#/definitions/reply/cancel", kEmpty, "/result/cancelled", "true",
       "/result/cancelled"},
      {"an unknown command failing with another code", "#/definitions/reply/unknown", kUnknown, "/error/code",
       R"("internal")", "/error/code"},
      {"a ready event of protocol 2", "#/definitions/event/ready", kReady, "/protocol", "2", "/protocol"},
      {"a ready event with a number for macos", "#/definitions/event/ready", kReady, "/macos", "14.5", "/macos"},
      {"a step event with a fractional id", "#/definitions/event/step", kStep, "/id", "5.5", "/id"},
      {"a step event with an unknown via", "#/definitions/event/step", kStep, "/via", R"("running")", "/via"},
      {"a user-stop with more members", "#/definitions/event/user-stop", kUserStop, "/step", "1", "/step"},
  };
  // One schema object is shared across all cases and tests.
  ServeSchema& schema = ServeSchema::shared();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto line = parseJson(c.good);
    ASSERT_FALSE(line.HasParseError());
    // Checking the unmodified line first means that any fault after the edit comes from the edit
    // alone.
    EXPECT_EQ(schema.check(line, c.definition), "") << "the good line fails";
    if (c.value) {
      rapidjson::Pointer(c.member).Set(line, parseJson(c.value), line.GetAllocator());
    } else {
      // Erase returns false when the pointer names nothing, so a mistyped pointer in a case fails
      // here instead of passing unnoticed.
      ASSERT_TRUE(rapidjson::Pointer(c.member).Erase(line));
    }
    std::string fault = schema.check(line, c.definition);
    // An empty reported pointer stands for the line itself, which the fault text names as "(the
    // value)".
    std::string where = std::string(*c.reported ? c.reported : "(the value)") + ": ";
    // rfind at position 0 is a prefix test: the fault must start at the expected member, and its
    // reason may follow.
    EXPECT_EQ(fault.rfind(where, 0), 0u) << toJson(line) << "\n  " << fault;
  }
}

// "#" checks against the whole schema rather than one definition, so every sample must be accepted
// at the root as well.
TEST(ServeSchema, EveryLineItDescribesFitsTheWholeSchema) {
  for (const char* line : {kStatus, kApps, kLook, kPeek, kAct, kFailure, kUnknown, kEmpty, kReady, kStep, kUserStop}) {
    EXPECT_EQ(ServeSchema::shared().check(parseJson(line), "#"), "") << line;
  }
}

// One conversation: what the test sends and what the helper writes, with the fault expected of
// each line the helper writes ("" when it fits).
struct Exchange {
  // True for bytes the test sends; an empty text from the test stands for closing the helper's
  // input.
  bool fromTest;
  std::string text;
  // The expected prefix of the checker's fault for a helper line; empty means the line must pass.
  std::string fault = "";
};

// Each case feeds one fresh checker the test's writes and the helper's lines in order. The checker
// must then tie each reply to a pending request of the same id whose command it fits, and each
// step event to a running act.
TEST(ServeLineCheck, RepliesAnswerTheCommandOfTheirIdAndEventsTheirAct) {
  struct Case {
    const char* name;
    std::vector<Exchange> lines;
  };
  const std::string ready = kReady;
  // Among the pairings expected here: the reply order differs from the request order in the case
  // of two requests with one id. A line with no cmd, or a line that is not an object, registers no
  // request. A step event for id 5.75 carries id 5. The test-only command may report via
  // "running".
  const Case cases[] = {
      {"the first line is not the ready event", {{false, kEmpty, "the first line is not the ready event"}}},
      {"a second ready event", {{false, ready}, {false, ready, "a second ready event"}}},
      {"a line that is not JSON", {{false, ready}, {false, "{\"id\":1,", "not a JSON object"}}},
      {"a reply to no request", {{false, ready}, {false, kEmpty, "a reply to no request"}}},
      {"a reply to a request that was answered already",
       {{false, ready}, {true, R"({"id":1,"cmd":"release"})" "\n"}, {false, kEmpty}, {false, kEmpty, "a reply to no request"}}},
      {"a reply checked against its command",
       {{false, ready}, {true, R"({"id":1,"cmd":"look"})" "\n"}, {false, kStatus, "a reply to look"}}},
      {"the same reply fits the command it answers",
       {{false, ready}, {true, R"({"id":1,"cmd":"status"})" "\n"}, {false, kStatus}}},
      {"two requests with one id: each reply finds its own",
       {{false, ready},
        {true, R"({"id":1,"cmd":"status"})" "\n" R"({"id":1,"cmd":"cancel","args":{"target":1}})" "\n"},
        {false, kEmpty},
        {false, kStatus}}},
      {"a request split across writes, its last line unbroken until the input closes",
       {{false, ready}, {true, R"({"id":1,)"}, {true, R"("cmd":"status"})"}, {true, ""}, {false, kStatus}}},
      {"a line the helper drops expects no reply",
       {{false, ready}, {true, "{\"id\":1}\n[1]\n"}, {false, kEmpty, "a reply to no request"}}},
      {"an unknown command fails with bad-request",
       {{false, ready},
        {true, R"({"id":1,"cmd":"dance"})" "\n"},
        {false, R"({"id":1,"ok":false,"error":{"code":"bad-request","message":"unknown command dance"}})"}}},
      {"an unknown command that succeeds",
       {{false, ready}, {true, R"({"id":1,"cmd":"dance"})" "\n"}, {false, kEmpty, "a reply to dance"}}},
      {"a step event of no act", {{false, ready}, {false, kStep, "a step event of no act"}}},
      {"a step event of an act, then its reply",
       {{false, ready}, {true, R"({"id":5,"cmd":"act","args":{"steps":[]}})" "\n"}, {false, kStep},
        {false, R"({"id":5,"ok":true,"result":{"steps":[]}})"}, {false, kStep, "a step event of no act"}}},
      {"a step event carries the integer part of a fractional id",
       {{false, ready}, {true, R"({"id":5.75,"cmd":"act"})" "\n"}, {false, kStep},
        {false, R"({"id":5.75,"ok":true,"result":{"steps":[]}})"}}},
      {"a step event of a status", {{false, ready}, {true, R"({"id":5,"cmd":"status"})" "\n"}, {false, kStep, "a step event of no act"}}},
      {"a test command's own step event",
       {{false, ready}, {true, R"({"id":5,"cmd":"test-until-stopped"})" "\n"},
        {false, R"({"event":"step","id":5,"step":1,"via":"running"})"}}},
      {"a user-stop while nothing runs", {{false, ready}, {false, kUserStop}}},
      {"an event the protocol does not name", {{false, ready}, {false, R"({"event":"hello"})", "an event the protocol does not name"}}},
  };
  // The checker is built per case, so no pending request or ready event carries over from one case
  // to the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServeLineCheck check;
    for (const Exchange& line : c.lines) {
      if (line.fromTest) {
        if (line.text.empty()) {
          // Closing the input completes a last request that was written without a newline, as the
          // split-request case relies on.
          check.inputClosed();
        } else {
          check.sent(line.text);
        }
        continue;
      }
      std::string fault = check.received(line.text);
      if (line.fault.empty()) {
        EXPECT_EQ(fault, "") << line.text;
      } else {
        // Only the start of the fault is compared, so each case names the kind of fault and leaves
        // its details free.
        EXPECT_EQ(fault.rfind(line.fault, 0), 0u) << line.text << "\n  " << fault;
      }
    }
  }
}

// The shell script prints a valid ready event, waits for one request line, then answers with a
// status whose "trusted" member is a string.
TEST(ServeLinesChecked, EveryServeProcessOfTheWireTestsIsChecked) {
  // A program that serves (its last argument is "serve") and answers a status with a result whose
  // member has the wrong type.
  const char* script =
      "printf '%s\\n' '{\"event\":\"ready\",\"protocol\":1,\"macos\":\"14.5\",\"pid\":4242}'; read line; "
      "printf '%s\\n' '{\"id\":1,\"ok\":true,\"result\":{\"trusted\":\"yes\"}}'";
  // With -c, the words after the script become $0 and $1, so the last argument is "serve" and the
  // schema watch attaches to this process.
  ChildProcess fake("/bin/sh", {"-c", script, "fake-helper", "serve"});
  // Reading the ready line passes the check and lets the script reach its read.
  EXPECT_TRUE(fake.readLine());
  fake.send(R"({"id":1,"cmd":"status"})" "\n");
  // The watch reports through ADD_FAILURE while the line is read, which this macro captures as the
  // one expected non-fatal failure.
  EXPECT_NONFATAL_FAILURE(fake.readLine(), "/result/trusted: fails \"type\"");
}

}  // namespace
}  // namespace orvel::test
