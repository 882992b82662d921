// Standard base64 (RFC 4648 alphabet with '+' and '/', '=' padding, no line breaks), written into
// memory the caller provides so a reply can hold the text without an intermediate copy.
//
// Contract: pure, callable from any thread, never blocks; the caller owns both buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace orvel {

// The number of characters base64 of `byteCount` bytes takes (padding included).
constexpr std::size_t base64Length(std::size_t byteCount) { return (byteCount + 2) / 3 * 4; }

// Writes base64 of `bytes` to `out`, which must have room for base64Length(bytes.size())
// characters; writes no terminator. Returns the number of characters written.
std::size_t base64Encode(std::span<const std::uint8_t> bytes, char* out);

// Base64 of `bytes` as a string.
std::string base64String(std::span<const std::uint8_t> bytes);

}  // namespace orvel
