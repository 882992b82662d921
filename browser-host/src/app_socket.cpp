#include "app_socket.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "blocking_write.h"
#include "shared_key.h"

namespace orvel::browser_host {
namespace {

constexpr std::string_view kAuthPrefix = R"({"type":"auth","key":")";
constexpr std::string_view kAuthSuffix = R"("})";

// The auth frame's text, wiped on the way out like the key it carries.
class AuthText {
 public:
  explicit AuthText(const SharedKey& key) {
    char* at = chars_.data();
    at = std::copy(kAuthPrefix.begin(), kAuthPrefix.end(), at);
    at = std::copy(key.data(), key.data() + key.size(), at);
    std::copy(kAuthSuffix.begin(), kAuthSuffix.end(), at);
  }
  AuthText(const AuthText&) = delete;
  AuthText& operator=(const AuthText&) = delete;
  ~AuthText() { explicit_bzero(chars_.data(), chars_.size()); }

  std::string_view text() const { return {chars_.data(), chars_.size()}; }

 private:
  std::array<char, kAuthPrefix.size() + kSharedKeyLength + kAuthSuffix.size()> chars_{};
};

bool make_address(const char* socket_path, sockaddr_un& address) {
  const std::size_t length = std::strlen(socket_path);
  if (length > kMaxSocketPathBytes) return false;
  static_assert(kMaxSocketPathBytes < sizeof address.sun_path);
  address = {};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, socket_path, length);
  return true;
}

bool make_blocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

}  // namespace

int connect_to_app(const char* socket_path, const char* key_file_path) {
  SharedKey key;
  if (!read_shared_key(key_file_path, key)) return -1;

  sockaddr_un address;
  if (!make_address(socket_path, address)) return -1;

  // Connecting without blocking: an app that is alive but no longer accepts
  // (its backlog full) would otherwise hold connect() for as long as it
  // hangs, and with it the browser, whose leaving would go unnoticed. A Unix
  // socket connects at once or not at all, so this only turns that wait into
  // a failed attempt. Everything after it blocks as usual.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  const bool ready =
      ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
      make_blocking(fd) && write_frame(fd, AuthText(key).text()) == 0;
  if (!ready) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace orvel::browser_host
