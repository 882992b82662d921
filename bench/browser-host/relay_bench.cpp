// Relay throughput of orvel-browser-host against socat relaying the same bytes
// between the same kind of pipes and Unix-domain socket. Prints one line per
// case with the best of several rounds. Run it through run-relay-bench.sh.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

// posix_spawn passes this environment to each relay, so the relays inherit the bench's own
// environment.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Case {
  const char* name;
  std::size_t payload_bytes;
  std::size_t frames;
};

enum class Direction { browser_to_app, app_to_browser };

struct Relay {
  const char* name;
  std::vector<std::string> argv;  // "{socket}" stands for the socket path
  std::size_t greeting_to_app;    // bytes it sends the app before relaying
  std::size_t greeting_to_browser;
};

// Appends the text of the current errno to the message and ends the whole bench with status 1, so
// any failed step aborts every remaining case.
[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "relay bench: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

// Owns one descriptor and closes it on destruction or reset. A move leaves the source at -1. Move
// assignment swaps, so the target's old descriptor is closed later, when the moved-from object is
// destroyed.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~Fd() { reset(); }
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

void write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    // MSG_NOSIGNAL makes a vanished socket peer return an error instead of raising SIGPIPE. On a
    // pipe, send fails with ENOTSOCK and the same bytes go through write instead.
    const ssize_t written = ::send(fd, data, size, MSG_NOSIGNAL);
    const ssize_t result = written < 0 && errno == ENOTSOCK ? ::write(fd, data, size) : written;
    // An interrupted call is retried with the same data and size; partial writes advance the
    // pointer until every byte is out.
    if (result < 0 && errno == EINTR) continue;
    if (result < 0) fail("write");
    data += result;
    size -= static_cast<std::size_t>(result);
  }
}

// Reads and throws away exactly `size` bytes.
void drain(int fd, std::size_t size) {
  // Each read asks for at most the bytes still owed, so it never takes bytes past `size`. Those
  // later bytes belong to whatever the caller reads next, for example the stream after a greeting.
  static thread_local std::vector<char> sink(4 << 20);
  while (size > 0) {
    pollfd watched{fd, POLLIN, 0};
    // A 30 s poll with no data counts as a stall; a poll error falls through to read, which then
    // reports it.
    if (::poll(&watched, 1, 30000) == 0) fail("the relay stalled");
    const ssize_t got = ::read(fd, sink.data(), std::min(size, sink.size()));
    if (got < 0 && errno == EINTR) continue;
    // A read of zero bytes is end of file: the relay closed before delivering everything.
    if (got <= 0) fail("read (relay stopped early)");
    size -= static_cast<std::size_t>(got);
  }
}

// The bytes of `count` frames, built once as a block that is sent repeatedly.
struct Stream {
  std::string block;
  std::size_t repeats;
  std::size_t total() const { return block.size() * repeats; }
};

Stream make_stream(const Case& c) {
  // Sizes a block near 1 MiB. A 100-byte payload makes 104-byte frames, so 1048576 / 104 = 10082
  // frames per block. A 1 MiB payload makes a 1048580-byte frame, which gives 0, raised to 1.
  const std::size_t frames_per_block = std::max<std::size_t>(1, (1 << 20) / (c.payload_bytes + 4));
  // Each frame is a 4-byte length in host byte order followed by the payload, filled with 'x'.
  std::string frame(4 + c.payload_bytes, 'x');
  const auto length = static_cast<std::uint32_t>(c.payload_bytes);
  std::memcpy(frame.data(), &length, sizeof length);
  Stream stream;
  for (std::size_t i = 0; i < frames_per_block; ++i) stream.block += frame;
  // Integer division can drop frames. 10000000 / 10082 = 991 repeats, which is 9991262 frames;
  // main counts frames from total(), not from c.frames.
  stream.repeats = c.frames / frames_per_block;
  return stream;
}

struct Child {
  pid_t pid;
  Fd stdin_fd;
  Fd stdout_fd;
};

Child spawn(const std::vector<std::string>& argv) {
  int in[2], out[2];
  // O_CLOEXEC keeps the pipe ends out of the child. Only the dup2 copies on stdin and stdout
  // survive exec, because dup2 clears that flag.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) fail("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  // posix_spawn takes args[0] as a path and does not search PATH, so the relay arguments must be
  // paths.
  if (::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) fail("spawn " + argv[0]);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  // The parent has already closed the child's pipe ends. That lets resetting stdin_fd deliver end
  // of file to the relay, and lets reads of stdout end when the relay exits.
  return {pid, Fd(in[1]), Fd(out[0])};
}

Fd listen_on(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The zeroed address keeps a terminating NUL, because at most sun_path size minus one bytes are
  // copied.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  Fd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener.get(), 1) != 0) {
    fail("listen on " + path);
  }
  return listener;
}

Fd accept_within(int listener, int timeout_ms) {
  pollfd watched{listener, POLLIN, 0};
  // Anything other than exactly one ready descriptor, whether a timeout or an error, ends the
  // bench.
  if (::poll(&watched, 1, timeout_ms) != 1) fail("the relay never connected");
  return Fd(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
}

// Seconds for one relay to pass the whole stream one way.
double one_round(const Relay& relay, const Stream& stream, Direction direction, const std::string& dir) {
  const std::string socket_path = dir + "/app.sock";
  ::unlink(socket_path.c_str());
  Fd listener = listen_on(socket_path);
  std::vector<std::string> argv = relay.argv;
  for (std::string& arg : argv) {
    // Only the first "{socket}" in each argument is replaced; 8 is that placeholder's length.
    if (const auto at = arg.find("{socket}"); at != std::string::npos) arg.replace(at, 8, socket_path);
  }
  Child child = spawn(argv);
  Fd app = accept_within(listener.get(), 5000);
  // The greetings are consumed before the clock starts, so only the relayed stream is timed. The
  // app side is read first, straight after the relay connects.
  drain(app.get(), relay.greeting_to_app);
  drain(child.stdout_fd.get(), relay.greeting_to_browser);

  const bool to_app = direction == Direction::browser_to_app;
  const int sending = to_app ? child.stdin_fd.get() : app.get();
  const int receiving = to_app ? app.get() : child.stdout_fd.get();

  const auto started = Clock::now();
  // Writing runs on its own thread while this thread reads. A single thread would block once the
  // pipe and socket buffers filled.
  std::thread sender([&] {
    for (std::size_t i = 0; i < stream.repeats; ++i) write_all(sending, stream.block.data(), stream.block.size());
  });
  drain(receiving, stream.total());
  // The time is taken at the last received byte, before the sender is joined.
  const auto finished = Clock::now();
  sender.join();

  // Closing both inputs gives the relay end of file so it exits. waitpid then reaps it before the
  // socket path is reused.
  child.stdin_fd.reset();
  app.reset();
  int status;
  ::waitpid(child.pid, &status, 0);
  return std::chrono::duration<double>(finished - started).count();
}

// Other work on the machine only ever slows a round down, so the fastest
// round is the one least disturbed.
double fastest(const std::vector<double>& seconds) {
  // The vector is never empty, because main runs at least one round.
  return *std::min_element(seconds.begin(), seconds.end());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s ORVEL_BROWSER_HOST SOCAT [ROUNDS [ONLY]]\n", argv[0]);
    return 2;
  }
  // A non-numeric or non-positive ROUNDS becomes 1.
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  // Runs only the cases whose "frames direction" label contains this text.
  const std::string only = argc > 4 ? argv[4] : "";

  char dir_template[] = "/tmp/orvel-relay-bench-XXXXXX";
  if (::mkdtemp(dir_template) == nullptr) fail("mkdtemp");
  const std::string dir = dir_template;
  const std::string key_path = dir + "/key";
  {
    // The key file is closed at the end of this block, before any relay reads it.
    Fd key(::open(key_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    write_all(key.get(), std::string(64, 'a').c_str(), 64);
  }

  // The host opens with its auth frame to the app and a status frame to the browser.
  const std::size_t auth_frame = 4 + std::strlen(R"({"type":"auth","key":""})") + 64;
  const std::size_t status_frame = 4 + std::strlen(R"({"type":"status","connected":true})");
  const Relay host{"orvel-browser-host", {argv[1], "{socket}", key_path}, auth_frame, status_frame};
  // socat's buffer of 1048580 bytes holds exactly one 1 MiB frame with its 4-byte prefix.
  const Relay socat{"socat", {argv[2], "-b", "1048580", "STDIO", "UNIX-CONNECT:{socket}"}, 0, 0};
  const Case cases[] = {{"1 MiB frames", 1048576, 2048}, {"100-byte frames", 100, 10000000}};
  const Direction directions[] = {Direction::browser_to_app, Direction::app_to_browser};

  std::printf("best of %d rounds each; MB = 10^6 bytes, f/s = frames per second\n", rounds);
  std::printf("%-18s %-13s %24s %24s %7s\n", "frames", "direction", "orvel-browser-host", "socat", "ratio");
  for (const Case& c : cases) {
    const Stream stream = make_stream(c);
    const double frames = static_cast<double>(stream.total()) / static_cast<double>(c.payload_bytes + 4);
    for (const Direction direction : directions) {
      const char* direction_name = direction == Direction::browser_to_app ? "browser->app" : "app->browser";
      // A case runs when `only` occurs anywhere in its "name direction" label.
      if ((std::string(c.name) + " " + direction_name).find(only) == std::string::npos) continue;
      std::vector<double> host_seconds, socat_seconds;
      // Alternating keeps slow drifts of the machine from favouring either.
      for (int round = 0; round < rounds; ++round) {
        host_seconds.push_back(one_round(host, stream, direction, dir));
        socat_seconds.push_back(one_round(socat, stream, direction, dir));
      }
      const double host_time = fastest(host_seconds), socat_time = fastest(socat_seconds);
      auto figures = [&](double seconds) {
        char text[64];
        std::snprintf(text, sizeof text, "%7.0f MB/s %9.0f f/s", static_cast<double>(stream.total()) / seconds / 1e6,
                      frames / seconds);
        return std::string(text);
      };
      // The ratio is socat's time over the host's time: 2.0 s against 1.0 s prints 2.00x, so
      // values above 1 mean the host relayed faster.
      std::printf("%-18s %-13s %24s %24s %6.2fx\n", c.name, direction_name, figures(host_time).c_str(), figures(socat_time).c_str(), socat_time / host_time);
      std::fflush(stdout);
    }
  }
  // Removes the socket and key along with the temporary directory.
  std::filesystem::remove_all(dir);
  return 0;
}
