// Serve mode under hostile input and misbehaving handlers: it never crashes, hangs or falls silent,
// and every line it writes is valid JSON in valid UTF-8.
#include <gtest/gtest.h>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <cstdio>
#include <limits>
#include <string>

#include "serve_session.h"

namespace orvel::test {
namespace {

// Parses an output line strictly: JSON text, valid UTF-8, one object.
rapidjson::Document strictJson(const std::string& line) {
  // The parse validates encoding, so bytes that are not UTF-8 count as a parse error, just as bad
  // JSON does. EXPECT rather than ASSERT records the failure and still returns the document, so
  // each caller asserts IsObject itself before indexing into it.
  rapidjson::Document doc;
  doc.Parse<rapidjson::kParseValidateEncodingFlag>(line.c_str(), line.size());
  EXPECT_FALSE(doc.HasParseError()) << "not valid JSON/UTF-8: " << line;
  EXPECT_TRUE(doc.IsObject()) << line;
  return doc;
}

// Writes `open` depth times and then `close` depth times. For example, nested("[", 3, "]") gives
// "[[[]]]". With an object opener, the innermost member has no value, so only the depth matters.
std::string nested(const std::string& open, int depth, const std::string& close) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += open;
  for (int i = 0; i < depth; ++i) text += close;
  return text;
}

// Each hostile line is followed by a status request with a fresh id, and the next line read must
// answer that status. So a line that should get no reply but got one shows up as a wrong id, and a
// crash or hang shows up as no line at all.
TEST(ServeHostileLines, NoLineSilencesTheHelper) {
  struct Case {
    const char* name;
    std::string line;
    bool replied;              // with id 5
    // An empty code means the reply is expected to be ok:true; a non-empty one expects ok:false
    // with this code and the exact message below.
    std::string code;          // of a failure reply, "" for success
    std::string message;
  };
  // The request object itself is one level; "args" a second.
  auto argsNested = [](int levels) {
    // The arrays add `levels` depths on top of the two levels already there. So argsNested(254)
    // nests 256 deep and is expected to be answered, while argsNested(255) nests 257 deep and is
    // expected to get nothing.
    return R"({"id":5,"cmd":"status","args":{"a":)" + nested("[", levels, "]") + "}}";
  };
  // The NUL-escape message is built with an explicit length of 27 (16 + 6 + 1 + 4 bytes) so that
  // its embedded NUL survives. The raw-NUL line is likewise given its 24 bytes explicitly.
  const Case cases[] = {
      {"deep open arrays", std::string(150000, '['), false, "", ""},
      {"deep closed arrays", nested("[", 5000, "]"), false, "", ""},
      {"deep objects", nested("{\"a\":", 300, "}"), false, "", ""},
      {"args nested past the cap", argsNested(255), false, "", ""},
      {"args nested up to the cap", argsNested(254), true, "", ""},
      {"brackets inside strings do not nest", R"({"id":5,"cmd":"status","args":{"a":")" + std::string(1000, '[') + "\"}}",
       true, "", ""},
      {"NUL escape in cmd", R"({"id":5,"cmd":"status\u0000evil"})", true, "bad-request",
       std::string("unknown command status\0evil", 27)},
      {"raw NUL in the line", std::string("{\"id\":5,\"cmd\":\"sta\0tus\"}", 24), false, "", ""},
      {"invalid UTF-8 without id", "{\"cmd\":\"\xff\"}", false, "", ""},
      {"invalid UTF-8 in cmd", "{\"id\":5,\"cmd\":\"st\xc3\x28us\"}", false, "", ""},
      {"invalid UTF-8 in args", "{\"id\":5,\"cmd\":\"status\",\"args\":{\"x\":\"\xed\xa0\x80\"}}", false, "", ""},
      {"lone high surrogate escape", R"({"id":5,"cmd":"\ud800"})", false, "", ""},
      {"lone low surrogate escape in cmd", R"({"id":5,"cmd":"x\udc00"})", true, "bad-request",
       "unknown command x\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // one per byte of the encoded surrogate
      {"lone low surrogate escape in args", R"({"id":5,"cmd":"status","args":{"x":"\udc00"}})", true, "", ""},
  };
  // One process serves every case, so a case that killed or wedged it would also fail every later
  // case. Status ids start above 100 so they never meet the hostile lines' id 5.
  Serve serve;
  int statusId = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    serve.send(c.line);
    if (c.replied) {
      // Read only when a reply is expected; otherwise the next line read must already be the
      // status reply.
      serve.next();
      auto reply = strictJson(serve.lastLine);
      ASSERT_TRUE(reply.IsObject());
      EXPECT_EQ(reply["id"].GetInt(), 5);
      EXPECT_EQ(reply["ok"].GetBool(), c.code.empty()) << serve.lastLine;
      if (!c.code.empty()) {
        EXPECT_EQ(errorCode(reply), c.code);
        const auto& message = reply["error"]["message"];
        // The message is built with its stored length, because constructing from GetString() alone
        // would stop at the embedded NUL of the NUL-escape case.
        EXPECT_EQ(std::string(message.GetString(), message.GetStringLength()), c.message);
      }
    }
    // Incremented before use, so the first probe carries id 101.
    serve.send(R"({"id":)" + std::to_string(++statusId) + R"(,"cmd":"status"})");
    serve.next();
    auto status = strictJson(serve.lastLine);
    ASSERT_TRUE(status.IsObject());
    EXPECT_EQ(status["id"].GetInt(), statusId) << "the line got an answer it should not have";
    EXPECT_TRUE(status["ok"].GetBool());
  }
}

// Both handlers that throw and results that cannot be serialized (NaN, non-UTF-8 text) must
// produce an "internal" failure carrying id 5. After each one, a status probe confirms the process
// still answers.
TEST(ServeHostileLines, HandlersThatThrowOrReturnUnwritableResultsGetInternal) {
  struct Case {
    const char* request;
    const char* message;
  };
  const Case cases[] = {
      {R"({"id":5,"cmd":"test-throw"})", "the command failed: test failure"},
      {R"({"id":5,"cmd":"test-bad-alloc"})", "the command failed: std::bad_alloc"},
      {R"({"id":5,"cmd":"test-int-unchecked","args":{"n":"seven"}})",
       "the command failed: a JSON value was not of the expected kind"},
      {R"({"id":5,"cmd":"test-int-unchecked"})", "the command failed: a JSON value was not of the expected kind"},
      {R"({"id":5,"cmd":"test-nan"})", "the result could not be written"},
      {R"({"id":5,"cmd":"test-bad-text"})", "the result could not be written"},
  };
  Serve serve;
  int statusId = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    serve.send(c.request);
    serve.next();
    auto reply = strictJson(serve.lastLine);
    ASSERT_TRUE(reply.IsObject());
    EXPECT_EQ(reply["id"].GetInt(), 5);
    EXPECT_FALSE(reply["ok"].GetBool());
    EXPECT_EQ(errorCode(reply), "internal");
    EXPECT_EQ(errorMessage(reply), c.message);
    serve.send(R"({"id":)" + std::to_string(++statusId) + R"(,"cmd":"status"})");
    // next() parses the line, so a reply with the wrong id fails here without needing the strict
    // parse.
    EXPECT_EQ(serve.next()["id"].GetInt(), statusId);
  }
}

// With an integer "n", the unchecked handler answers normally, so the failures above come from the
// data and not from the handler.
TEST(ServeHostileLines, TheSameHandlersSucceedOnGoodData) {
  Serve serve;
  serve.send(R"({"id":5,"cmd":"test-int-unchecked","args":{"n":7}})");
  auto reply = serve.next();
  ASSERT_TRUE(reply["ok"].GetBool()) << serve.lastLine;
  EXPECT_EQ(reply["result"]["n"].GetInt(), 7);
}

// The infinite value makes the event unwritable. Either it is dropped, or no line is written for
// it, so the first line read must already be the ok reply with id 5.
TEST(ServeHostileLines, AnEventThatCannotBeWrittenIsDroppedAndTheReplyFollows) {
  Serve serve;
  serve.send(R"({"id":5,"cmd":"test-nan-event"})");
  auto reply = serve.next();
  EXPECT_FALSE(reply.HasMember("event")) << serve.lastLine;
  EXPECT_EQ(reply["id"].GetInt(), 5);
  EXPECT_TRUE(reply["ok"].GetBool());
}


TEST(ServeHostileLines, AnIdBeyondTheLargestNumberIsNoIdAndItsLineRunsNothing) {
  // A number beyond the largest double reads as infinity. No reply could echo it, so the line is
  // no request: it gets no reply and runs nothing (test-step would write a step event). The
  // largest numbers that do read are ids like any other, answered by the reader (cancel) and by
  // the work queue (an unknown command) alike.
  Serve serve;
  // Probe ids start above 100, away from any value these ids could take.
  int statusId = 100;
  // Each of these lies outside the double range and reads as positive or negative infinity.
  for (const char* id : {"1.7976931348623159e308", "1.8e308", "-1.8e308", "1e400"}) {
    for (const char* cmd : {"cancel", "test-step", "nope"}) {
      SCOPED_TRACE(std::string(id) + " " + cmd);
      serve.send(std::string(R"({"id":)") + id + R"(,"cmd":")" + cmd + R"("})");
      serve.send(R"({"id":)" + std::to_string(++statusId) + R"(,"cmd":"status"})");
      serve.next();
      // rfind with position 0 checks that the line begins with the probe's id. Any reply or step
      // event from the hostile line would arrive first and fail this check.
      EXPECT_EQ(serve.lastLine.rfind(R"({"id":)" + std::to_string(statusId) + ",", 0), 0u)
          << "the line was answered or ran: " << serve.lastLine;
    }
  }
  // kMax and -kMax are the largest finite doubles, so they read as ordinary ids.
  constexpr double kMax = std::numeric_limits<double>::max();
  for (double largest : {kMax, -kMax}) {
    for (const char* cmd : {"cancel", "nope"}) {
      char id[32];
      // %.17g prints enough significant digits for the text to read back as exactly the same
      // double, which the reply must echo.
      std::snprintf(id, sizeof id, "%.17g", largest);
      SCOPED_TRACE(std::string(id) + " " + cmd);
      serve.send(std::string(R"({"id":)") + id + R"(,"cmd":")" + cmd + R"("})");
      serve.next();
      auto reply = strictJson(serve.lastLine);
      ASSERT_TRUE(reply.IsObject() && reply.HasMember("id"));
      EXPECT_EQ(reply["id"].GetDouble(), largest);
      // Only cancel is expected to succeed; "nope" is an unknown command and must fail.
      EXPECT_EQ(reply["ok"].GetBool(), std::string(cmd) == "cancel");
    }
  }
}

}  // namespace
}  // namespace orvel::test
