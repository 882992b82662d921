#include "relay.h"

#include <cerrno>
#include <unistd.h>

#include "app_connection.h"
#include "blocking_write.h"
#include "frame_format.h"

namespace orvel::browser_host {
namespace {

enum class ReadResult { got_bytes, interrupted, ended, out_of_memory };

ReadResult read_into(int fd, FrameBuffer& buffer) {
  if (!buffer.make_room(kReadChunkBytes)) return ReadResult::out_of_memory;
  const ssize_t got = ::read(fd, buffer.free_space(), kReadChunkBytes);
  if (got < 0 && errno == EINTR) return ReadResult::interrupted;
  if (got <= 0) return ReadResult::ended;
  buffer.add(static_cast<std::size_t>(got));
  return ReadResult::got_bytes;
}

}  // namespace

Step relay_from_browser(HostState& state) {
  switch (read_into(STDIN_FILENO, state.from_browser)) {
    case ReadResult::got_bytes: break;
    case ReadResult::interrupted: return Step::next_turn;
    case ReadResult::ended: return Step::browser_gone;
    case ReadResult::out_of_memory: return Step::fatal;
  }
  FrameBuffer& buffer = state.from_browser;
  const FrameRun run = find_whole_frames(buffer.data(), buffer.size());
  if (run.whole_frame_bytes > 0) {
    // Without a connection the frames are dropped; the extension knows from
    // the status frames when nobody is listening.
    if (state.connected() &&
        !write_fully(state.app_fd, buffer.data(), run.whole_frame_bytes)) {
      if (disconnect(state) == Step::browser_gone) return Step::browser_gone;
    }
    buffer.remove_front(run.whole_frame_bytes);
  }
  // The browser never sends more than this, so a longer length means the
  // stream is out of step and nothing after it can be trusted.
  if (run.next_frame_too_long) return Step::fatal;
  return Step::carry_on;
}

Step relay_from_app(HostState& state) {
  switch (read_into(state.app_fd, state.from_app)) {
    case ReadResult::got_bytes: break;
    case ReadResult::interrupted: return Step::next_turn;
    case ReadResult::ended:
    case ReadResult::out_of_memory: return disconnect(state);
  }
  FrameBuffer& buffer = state.from_app;
  const FrameRun run = find_whole_frames(buffer.data(), buffer.size());
  if (run.whole_frame_bytes > 0) {
    if (!write_fully(STDOUT_FILENO, buffer.data(), run.whole_frame_bytes)) {
      return Step::browser_gone;
    }
    buffer.remove_front(run.whole_frame_bytes);
  }
  // An app that sends an impossible length is out of step; start afresh.
  if (run.next_frame_too_long) return disconnect(state);
  return Step::carry_on;
}

}  // namespace orvel::browser_host
