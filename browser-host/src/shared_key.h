#pragma once

#include <array>
#include <cstddef>

namespace orvel::browser_host {

inline constexpr std::size_t kSharedKeyLength = 64;

// The key the desktop app leaves in a file to tell its own host from any
// other local program. Wiped when it goes out of scope so it lingers only
// as long as it takes to write the auth frame.
class SharedKey {
 public:
  SharedKey() = default;
  SharedKey(const SharedKey&) = delete;
  SharedKey& operator=(const SharedKey&) = delete;
  ~SharedKey();

  const char* data() const { return chars_.data(); }
  char* data() { return chars_.data(); }
  static constexpr std::size_t size() { return kSharedKeyLength; }

 private:
  std::array<char, kSharedKeyLength> chars_{};
};

// Reads the key file afresh. Only its first 71 bytes are looked at; trailing
// blanks, carriage returns and line feeds are dropped, and what is left must
// be 64 lowercase hex digits. Returns false if the file cannot be read or
// holds anything else.
bool read_shared_key(const char* key_file_path, SharedKey& key);

}  // namespace orvel::browser_host
