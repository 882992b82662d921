/*
 * Timestamps each close-without-write on the key file, using inotify on the file's directory.
 * wait_next hands out queued timestamps first. Only when the queue is empty does it poll the
 * nonblocking descriptor until the deadline. It parses each buffer of events and queues one time
 * per event that names the file.
 */
#include "key_file_reads.h"

#include <cstring>
#include <stdexcept>
#include <sys/inotify.h>
#include <unistd.h>

namespace orvel::browser_host::testing {

// Watching the directory rather than the file keeps working however the
// test replaces the file.
KeyFileReads::KeyFileReads(const std::string& key_file_path)
    : inotify_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
  const auto slash = key_file_path.rfind('/');
  const std::string directory = key_file_path.substr(0, slash);
  file_name_ = key_file_path.substr(slash + 1);
  if (::inotify_add_watch(inotify_.get(), directory.c_str(), IN_CLOSE_NOWRITE) < 0) {
    throw std::runtime_error("cannot watch " + directory);
  }
}

std::optional<std::chrono::steady_clock::time_point> KeyFileReads::wait_next(milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  alignas(inotify_event) char events[4096];
  while (seen_.empty()) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    // A deadline already passed or no data in the remaining time both end the wait with nullopt,
    // even if earlier events were queued and taken.
    if (left < 0ms || !readable_within(inotify_.get(), left)) return std::nullopt;
    // Every event in one read gets this single time, taken after the wait ended, so it is no
    // earlier than the close it marks.
    const auto now = std::chrono::steady_clock::now();
    const ssize_t got = ::read(inotify_.get(), events, sizeof events);
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      // Events with len 0 carry no name and are skipped; others must match the file name exactly.
      if (event->len > 0 && file_name_ == event->name) seen_.push_back(now);
      // Each record is the fixed header plus `len` bytes of padded name, so adding both reaches
      // the next record.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  const auto next = seen_.front();
  seen_.pop_front();
  return next;
}

}  // namespace orvel::browser_host::testing
