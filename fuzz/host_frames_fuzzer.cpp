// The browser host's framing, both ways: the bytes the extension writes to the host's standard
// input (frames of a 32-bit length and JSON text) and the bytes the desktop app writes to its
// socket. The host's own relay code reads them from real descriptors, in reads cut where the input
// says, and what it passes on is compared with a plain reading of the same bytes: exactly the
// whole frames, in order, unchanged, up to a length the host does not accept; after that the
// browser's side ends the host, and the app's side drops the connection (telling the extension).
// When the sender closes, the browser's side ends the host and the app's side drops the
// connection likewise.
//
// Input: byte 0 chooses the way (bit 0: from the app; bit 1: from the browser while no app is
// connected, so nothing is passed on), byte 1 how the stream is cut into reads (0: one read;
// n: reads of 1 to n bytes), the rest is the stream.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "frame_format.h"
#include "fuzz_check.h"
#include "host_state.h"
#include "relay.h"

namespace {
using namespace orvel::browser_host;

constexpr std::string_view kDisconnectedStatus = R"({"type":"status","connected":false})";

// Descriptor 1 is the host's standard output here: a pipe whose other end this reads.
int stdoutReader = -1;

void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

void writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    FUZZ_CHECK(n > 0, "the fuzzer could not write to the host");
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

// Everything waiting on a non-blocking descriptor.
std::string drain(int fd) {
  std::string out;
  char buffer[65536];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
  return out;
}

int waiting(int fd) {
  int count = 0;
  FUZZ_CHECK(ioctl(fd, FIONREAD, &count) == 0, "FIONREAD failed");
  return count;
}

std::string frame(std::string_view payload) {
  auto length = static_cast<std::uint32_t>(payload.size());
  std::string out(reinterpret_cast<const char*>(&length), sizeof length);
  return out.append(payload);
}

// The plain reading: how many bytes at the start of `stream` are whole frames, and whether the
// frame after them announces a length the host does not accept.
struct Expected {
  std::size_t wholeBytes = 0;
  bool tooLong = false;
};
Expected expectedOf(std::string_view stream) {
  Expected e;
  for (;;) {
    std::string_view rest = stream.substr(e.wholeBytes);
    if (rest.size() < 4) return e;
    std::uint32_t length;
    std::memcpy(&length, rest.data(), 4);
    if (length > kMaxFramePayloadBytes) {
      e.tooLong = true;
      return e;
    }
    if (rest.size() - 4 < length) return e;
    e.wholeBytes += 4 + length;
  }
}

// Read sizes: all at once, or 1 to `most` bytes each, from a small generator seeded by `most`.
class Cuts {
 public:
  explicit Cuts(std::uint8_t most) : most_(most), state_(most * 2654435761u + 1) {}
  std::size_t next(std::size_t left) {
    if (most_ == 0) return left;
    state_ = state_ * 1103515245u + 12345u;
    return std::min<std::size_t>(left, 1 + (state_ >> 16) % most_);
  }

 private:
  std::uint8_t most_;
  std::uint32_t state_;
};

// Sends the stream, in its reads, from the browser to the host's standard input.
void fromBrowser(std::string_view stream, Cuts cuts, bool connected) {
  int in[2];
  FUZZ_CHECK(pipe2(in, O_CLOEXEC) == 0, "no pipe");
  FUZZ_CHECK(dup2(in[0], STDIN_FILENO) == STDIN_FILENO, "no standard input");
  close(in[0]);
  fcntl(in[1], F_SETPIPE_SZ, 1 << 20);
  int app[2] = {-1, -1};
  HostState state;
  if (connected) {
    FUZZ_CHECK(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, app) == 0, "no socket pair");
    FUZZ_CHECK(fcntl(app[1], F_SETFL, O_NONBLOCK) == 0, "no non-blocking socket");
    state.app_fd = app[0];
  }
  std::string sent, received;
  bool ended = false;
  for (std::size_t at = 0; at < stream.size() && !ended;) {
    std::size_t cut = cuts.next(stream.size() - at);
    writeAll(in[1], stream.data() + at, cut);
    sent.append(stream.substr(at, cut));
    at += cut;
    while (waiting(STDIN_FILENO) > 0) {
      Step step = relay_from_browser(state);
      if (connected) received += drain(app[1]);
      Expected e = expectedOf(sent);
      if (e.tooLong) {
        FUZZ_CHECK(step == Step::fatal, "a frame too long from the browser did not end the host");
        ended = true;
        break;
      }
      FUZZ_CHECK(step == Step::carry_on, "the host stopped relaying frames from the browser");
    }
  }
  Expected e = expectedOf(sent);
  if (connected) {
    FUZZ_CHECK(received == sent.substr(0, e.wholeBytes), "the app did not get exactly the browser's whole frames");
  } else {
    FUZZ_CHECK(drain(stdoutReader).empty(), "the host wrote to the browser while nobody was connected");
  }
  if (!ended) {
    closeFd(in[1]);
    FUZZ_CHECK(relay_from_browser(state) == Step::browser_gone, "the end of standard input did not end the host");
  }
  closeFd(in[1]);
  closeFd(state.app_fd);
  closeFd(app[1]);
}

// Sends the stream, in its reads, from the desktop app to the host's socket.
void fromApp(std::string_view stream, Cuts cuts) {
  int app[2];
  FUZZ_CHECK(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, app) == 0, "no socket pair");
  HostState state;
  state.app_fd = app[0];
  std::string sent, received;
  bool dropped = false;
  for (std::size_t at = 0; at < stream.size() && !dropped;) {
    std::size_t cut = cuts.next(stream.size() - at);
    writeAll(app[1], stream.data() + at, cut);
    sent.append(stream.substr(at, cut));
    at += cut;
    while (waiting(state.app_fd) > 0) {
      FUZZ_CHECK(relay_from_app(state) == Step::carry_on, "the host stopped relaying frames from the app");
      received += drain(stdoutReader);
      if (expectedOf(sent).tooLong) {
        FUZZ_CHECK(!state.connected(), "a frame too long from the app did not drop the connection");
        dropped = true;
        break;
      }
      FUZZ_CHECK(state.connected(), "the host dropped the app for no reason");
    }
  }
  Expected e = expectedOf(sent);
  std::string expected = sent.substr(0, e.wholeBytes);
  if (!dropped) {
    // The app goes away: the connection is dropped, and the extension told.
    closeFd(app[1]);
    FUZZ_CHECK(relay_from_app(state) == Step::carry_on && !state.connected(),
               "the app's going away did not drop the connection");
    received += drain(stdoutReader);
  }
  expected += frame(kDisconnectedStatus);
  FUZZ_CHECK(received == expected, "the browser did not get exactly the app's whole frames, then the status");
  FUZZ_CHECK(state.from_app.size() == 0, "a dropped connection left bytes waiting");
  closeFd(state.app_fd);
  closeFd(app[1]);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // As the host itself: a reader gone away is a failed write, not a signal.
  std::signal(SIGPIPE, SIG_IGN);
  int out[2];
  FUZZ_CHECK(pipe2(out, O_CLOEXEC) == 0, "no pipe");
  FUZZ_CHECK(dup2(out[1], STDOUT_FILENO) == STDOUT_FILENO, "no standard output");
  close(out[1]);
  // Room for everything one input makes the host write, so that the host never waits on it.
  fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);
  FUZZ_CHECK(fcntl(out[0], F_SETFL, O_NONBLOCK) == 0, "no non-blocking pipe");
  stdoutReader = out[0];
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Longer inputs could fill a pipe or socket before the host reads it.
  if (size < 2 || size > 65536) return -1;
  std::string_view stream(reinterpret_cast<const char*>(data) + 2, size - 2);
  Cuts cuts(data[1]);
  if (data[0] & 1) {
    fromApp(stream, cuts);
  } else {
    fromBrowser(stream, cuts, (data[0] & 2) == 0);
  }
  return 0;
}
