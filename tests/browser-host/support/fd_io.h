#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orvel::browser_host::testing {

using std::chrono::milliseconds;
using namespace std::chrono_literals;

// Generous, because a loaded machine may be slow; only ever reached on failure.
inline constexpr milliseconds kPatience = 10s;

// Owns a descriptor and closes it once.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release();
  void reset();

 private:
  int fd_ = -1;
};

// Both false on failure, such as the peer having gone away.
bool write_all(int fd, std::string_view bytes);
bool send_all(int socket_fd, std::string_view bytes);

// Reads exactly `size` bytes; nullopt on timeout, end of stream or error.
std::optional<std::string> read_exact(int fd, std::size_t size, milliseconds timeout = kPatience);

// Waits until reading would not block. True if that happens within `wait`.
bool readable_within(int fd, milliseconds wait);

// Reads whatever arrives until end of stream; nullopt if it does not end in time.
std::optional<std::string> read_to_end(int fd, milliseconds timeout = kPatience);

}  // namespace orvel::browser_host::testing
