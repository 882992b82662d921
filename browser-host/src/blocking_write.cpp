/*
 * Blocking writers used by both directions: write_frame sends one frame as two write_fully calls,
 * header first.
 */
#include "blocking_write.h"

#include <cerrno>
#include <cstdint>
#include <unistd.h>

#include "frame_format.h"

namespace orvel::browser_host {

bool write_fully(int fd, const void* data, std::size_t size) {
  const auto* next = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(fd, next, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A partial write moves past the bytes taken; for example, 10 written of 25 leaves 15 for the
    // next call.
    next += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

int write_frame(int fd, std::string_view text) {
  // The header is the raw bytes of this value, so it goes out in the machine's own byte order.
  const auto length = static_cast<std::uint32_t>(text.size());
  static_assert(sizeof length == kFrameHeaderBytes);
  if (!write_fully(fd, &length, sizeof length)) return -1;
  if (!write_fully(fd, text.data(), text.size())) return -1;
  return 0;
}

}  // namespace orvel::browser_host
