#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace orvel::browser_host {

// Browsers' native-messaging framing, used unchanged on the app socket too:
// a 32-bit length in the machine's own byte order, then that many bytes.
inline constexpr std::size_t kFrameHeaderBytes = 4;
inline constexpr std::uint32_t kMaxFramePayloadBytes = 1048576;

inline std::uint32_t read_frame_length(const std::byte* header) {
  std::uint32_t length;
  std::memcpy(&length, header, sizeof length);
  return length;
}

// The longest run of whole frames at the start of a buffer, and whether the
// frame right after that run announces a payload longer than we accept.
struct FrameRun {
  std::size_t whole_frame_bytes = 0;
  bool next_frame_too_long = false;
};

inline FrameRun find_whole_frames(const std::byte* data, std::size_t size) {
  FrameRun run;
  while (size - run.whole_frame_bytes >= kFrameHeaderBytes) {
    const std::uint32_t length = read_frame_length(data + run.whole_frame_bytes);
    if (length > kMaxFramePayloadBytes) {
      run.next_frame_too_long = true;
      break;
    }
    const std::size_t frame_bytes = kFrameHeaderBytes + length;
    if (size - run.whole_frame_bytes < frame_bytes) break;
    run.whole_frame_bytes += frame_bytes;
  }
  return run;
}

}  // namespace orvel::browser_host
