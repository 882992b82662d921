/*
 * Builds and parses length-prefixed frames: a 4-byte length copied in the machine's own byte
 * order, then the payload. read_frame reads the header and then that many bytes through
 * read_exact. patterned_bytes gives seeded filler for payloads.
 */
#include "frames.h"

#include <cstring>
#include <random>

namespace orvel::browser_host::testing {

// memcpy keeps native order, so length 5 on a little-endian machine becomes the bytes 05 00 00 00.
std::string frame_header(std::uint32_t length) {
  std::string header(sizeof length, '\0');
  std::memcpy(header.data(), &length, sizeof length);
  return header;
}

std::string frame(std::string_view payload) {
  return frame_header(static_cast<std::uint32_t>(payload.size())) + std::string(payload);
}

std::string auth_payload(std::string_view key) {
  return R"({"type":"auth","key":")" + std::string(key) + R"("})";
}

std::optional<std::string> read_frame(int fd, milliseconds timeout) {
  const auto header = read_exact(fd, 4, timeout);
  if (!header) return std::nullopt;
  std::uint32_t length;
  std::memcpy(&length, header->data(), sizeof length);
  // Each of the two reads gets the full timeout, so one frame can take up to twice `timeout`.
  return read_exact(fd, length, timeout);
}

std::string patterned_bytes(std::size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator());
  return bytes;
}

}  // namespace orvel::browser_host::testing
