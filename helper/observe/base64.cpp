#include "observe/base64.h"

#include <array>
#include <cstring>

namespace orvel {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Both characters for each 12-bit group, so the main loop makes two lookups per three bytes
// instead of four. Built at compile time; read-only, so shared by every thread.
constexpr std::array<char, 4096 * 2> kPairs = [] {
  std::array<char, 4096 * 2> pairs{};
  for (std::size_t i = 0; i < 4096; ++i) {
    pairs[2 * i] = kAlphabet[i >> 6];
    pairs[2 * i + 1] = kAlphabet[i & 63];
  }
  return pairs;
}();

}  // namespace

std::size_t base64Encode(std::span<const std::uint8_t> bytes, char* out) {
  const std::uint8_t* in = bytes.data();
  const std::size_t whole = bytes.size() / 3 * 3;
  char* o = out;
  // Three bytes to four characters; screenshots run to hundreds of kilobytes, so the loop stays
  // branch-free and leaves the tail to the code below.
  for (std::size_t i = 0; i < whole; i += 3) {
    std::uint32_t v = std::uint32_t{in[i]} << 16 | std::uint32_t{in[i + 1]} << 8 | in[i + 2];
    std::memcpy(o, &kPairs[2 * (v >> 12)], 2);
    std::memcpy(o + 2, &kPairs[2 * (v & 4095)], 2);
    o += 4;
  }
  const std::size_t rest = bytes.size() - whole;
  if (rest > 0) {
    std::uint32_t v = std::uint32_t{in[whole]} << 16;
    if (rest == 2) v |= std::uint32_t{in[whole + 1]} << 8;
    o[0] = kAlphabet[v >> 18];
    o[1] = kAlphabet[(v >> 12) & 63];
    o[2] = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    o[3] = '=';
    o += 4;
  }
  return static_cast<std::size_t>(o - out);
}

std::string base64String(std::span<const std::uint8_t> bytes) {
  std::string text(base64Length(bytes.size()), '\0');
  base64Encode(bytes, text.data());
  return text;
}

}  // namespace orvel
