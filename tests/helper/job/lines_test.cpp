// The text of a protocol line: strings that need neither escapes nor validation are copied whole,
// and every line is still exactly what RapidJSON's validating writer makes of the object, or
// nothing when a string is not valid UTF-8.
#include "job/lines.h"

#include <gtest/gtest.h>

#include <string>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace orvel::test {
namespace {
namespace rj = rapidjson;

// What RapidJSON's own validating writer makes of the object, with the line break; "" when it refuses.
std::string validatingWriter(const rj::Value& object) {
  rj::StringBuffer text;
  rj::Writer<rj::StringBuffer, rj::UTF8<>, rj::UTF8<>, rj::CrtAllocator, rj::kWriteValidateEncodingFlag> writer(text);
  if (!object.Accept(writer)) return "";
  return std::string(text.GetString(), text.GetSize()) + "\n";
}

TEST(Lines, ALineIsWhatTheValidatingWriterWrites) {
  const std::string long64(100000, 'A');
  const std::string cases[] = {
      "",
      "plain",
      long64 + "+/=",                      // a screenshot's base64 text
      long64 + "\"" + long64,              // a quote deep inside a long text
      "back\\slash",
      std::string("nul\0inside", 10),
      "tab\tand\nnewline\x1f",
      "del\x7f",
      "caf\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x91\x8d",  // UTF-8 of two, three and four bytes
      long64 + "\xc3\xa9",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text.substr(0, 40));
    rj::Document object(rj::kObjectType);
    auto& a = object.GetAllocator();
    object.AddMember("data", rj::Value(text.data(), static_cast<rj::SizeType>(text.size()), a), a);
    rj::Value nested(rj::kArrayType);
    nested.PushBack(rj::Value(text.data(), static_cast<rj::SizeType>(text.size()), a), a).PushBack(1.5, a);
    object.AddMember("list", nested, a);
    rj::StringBuffer line;
    ASSERT_TRUE(formatLine(object, line));
    EXPECT_EQ(std::string(line.GetString(), line.GetSize()), validatingWriter(object));
  }
}

TEST(Lines, AStringThatIsNotUtf8IsNotWritten) {
  const std::string cases[] = {"\xff", std::string(5000, 'A') + "\xc3", "\xed\xa0\x80" /* a lone surrogate */};
  for (const std::string& text : cases) {
    rj::Document object(rj::kObjectType);
    auto& a = object.GetAllocator();
    object.AddMember("data", rj::Value(text.data(), static_cast<rj::SizeType>(text.size()), a), a);
    rj::StringBuffer line;
    EXPECT_FALSE(formatLine(object, line)) << text.size();
  }
}

}  // namespace
}  // namespace orvel::test
