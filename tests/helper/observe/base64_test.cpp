// Standard base64: the alphabet, padding, and writing into a caller's buffer.
#include "observe/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvel::test {
namespace {

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

TEST(Base64, KnownVectors) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::string text;
  };
  const Case cases[] = {
      {bytesOf(""), ""},
      {bytesOf("f"), "Zg=="},
      {bytesOf("fo"), "Zm8="},
      {bytesOf("foo"), "Zm9v"},
      {bytesOf("foob"), "Zm9vYg=="},
      {bytesOf("fooba"), "Zm9vYmE="},
      {bytesOf("foobar"), "Zm9vYmFy"},
      {{0xff, 0xfe, 0xfd}, "//79"},            // '/' and high bytes
      {{0xfb, 0xff}, "+/8="},                  // '+' (not the URL-safe '-')
      {{0x00, 0x00, 0x00, 0x00}, "AAAAAA=="},  // zero bytes are data, not terminators
      {{0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46}, "/9j/4AAQSkZJRg=="},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(base64String(c.bytes), c.text);
    EXPECT_EQ(base64Length(c.bytes.size()), c.text.size()) << c.text;
  }
}

TEST(Base64, WritesExactlyTheEncodedLengthIntoTheBuffer) {
  const std::vector<std::uint8_t> bytes = bytesOf("fooba");
  std::string buffer(12, '#');
  EXPECT_EQ(base64Encode(bytes, buffer.data()), 8u);
  EXPECT_EQ(buffer, "Zm9vYmE=####");
}

}  // namespace
}  // namespace orvel::test
