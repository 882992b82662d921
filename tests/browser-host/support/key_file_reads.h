#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>

#include "fd_io.h"

namespace orvel::browser_host::testing {

// Notices each time a program reads a file and closes it again. The host
// reads its key file at the start of every connection attempt, so this shows
// attempts that leave no other trace, such as those made while the app is down.
class KeyFileReads {
 public:
  explicit KeyFileReads(const std::string& key_file_path);

  // When the next read finished; nullopt if none comes within `timeout`.
  std::optional<std::chrono::steady_clock::time_point> wait_next(milliseconds timeout = kPatience);

 private:
  std::string file_name_;
  UniqueFd inotify_;
  std::deque<std::chrono::steady_clock::time_point> seen_;
};

}  // namespace orvel::browser_host::testing
