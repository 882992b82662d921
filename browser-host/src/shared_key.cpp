#include "shared_key.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace orvel::browser_host {
namespace {

// Room for the key and a few trailing line-end bytes; anything further into
// the file is never read, so a huge or endless file costs nothing.
constexpr std::size_t kKeyFileReadLimit = 71;

// Reads until `capacity` bytes or end of file. Returns the count, or -1.
ssize_t read_up_to(int fd, char* into, std::size_t capacity) {
  std::size_t filled = 0;
  while (filled < capacity) {
    const ssize_t got = ::read(fd, into + filled, capacity - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(filled);
}

std::string_view without_trailing_line_ends(std::string_view text) {
  while (!text.empty()) {
    const char last = text.back();
    if (last != ' ' && last != '\r' && last != '\n') break;
    text.remove_suffix(1);
  }
  return text;
}

bool is_lowercase_hex(std::string_view text) {
  for (const char c : text) {
    const bool digit = c >= '0' && c <= '9';
    const bool letter = c >= 'a' && c <= 'f';
    if (!digit && !letter) return false;
  }
  return true;
}

}  // namespace

SharedKey::~SharedKey() { explicit_bzero(chars_.data(), chars_.size()); }

bool read_shared_key(const char* key_file_path, SharedKey& key) {
  const int fd = ::open(key_file_path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[kKeyFileReadLimit];
  const ssize_t got = read_up_to(fd, text, sizeof text);
  ::close(fd);

  bool valid = false;
  if (got > 0) {
    const std::string_view candidate =
        without_trailing_line_ends(std::string_view(text, static_cast<std::size_t>(got)));
    valid = candidate.size() == SharedKey::size() && is_lowercase_hex(candidate);
    if (valid) std::memcpy(key.data(), candidate.data(), SharedKey::size());
  }
  explicit_bzero(text, sizeof text);
  return valid;
}

}  // namespace orvel::browser_host
