// "screen" of the real session's 1920 x 1080 display (run inside scripts/desktop-session.sh), with
// the widget factory and Mousepad on it, against its floor: a bare shared-memory read of the root
// window, one bilinear scaling to the same size straight from the shared segment (pixman, as the
// drawing module scales), and TurboJPEG on those pixels with the same settings (one reused handle
// and buffer, quality 80, 4:2:0). Beside them, the pieces of our path: the root read into a bitmap,
// the capture service's image at the command's size, and the bare read alone.
//
// The command is asked with its defaults, so the image is 1430 x 804 (the edge and pixel limits'
// shrink of 1920 x 1080). After the benchmarks the program prints the figure: the command and the
// floor taken in turns (so that both meet the same load), their medians, and the ratio.
#include <benchmark/benchmark.h>
#include <pixman.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <turbojpeg.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "observe/screen_command.h"
#include "observe/shrink.h"
#include "platform/linux/backend.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/x_session.h"
#include "platform/process_state.h"

extern char** environ;

namespace {
namespace rj = rapidjson;
using orvel::linux_desktop::LinuxPlatform;
using orvel::linux_desktop::XSession;

constexpr int kWidth = 1920, kHeight = 1080;

// The applications on the screen while the benchmarks run, ended when the program ends.
class ScreenContent {
 public:
  ScreenContent() {
    start({"/usr/bin/gtk3-widget-factory"});
    start({"/usr/bin/mousepad", "--disable-server", "/usr/share/common-licenses/GPL-3"});
  }
  ~ScreenContent() {
    for (pid_t pid : pids_) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
  // Whether both have a window on screen (within 30 s).
  bool waitShown(XSession& x) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
      std::size_t shown = 0;
      for (const auto& w : x.clientsFrontToBack()) {
        for (pid_t pid : pids_) shown += w.pid == pid && w.viewable;
      }
      if (shown >= pids_.size()) {
        std::this_thread::sleep_for(std::chrono::seconds(1));  // let them paint
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  void start(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0) pids_.push_back(pid);
  }
  std::vector<pid_t> pids_;
};

// The backend over the session, installed once as the helper installs it, with the applications
// shown; null without a session.
LinuxPlatform* desktop() {
  static ScreenContent content;
  static LinuxPlatform* platform = []() -> LinuxPlatform* {
    std::string error;
    orvel::installProcessState(std::make_unique<orvel::ProcessState>());
    if (!orvel::linux_desktop::installLinuxDesktop(error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return nullptr;
    }
    auto* installed = dynamic_cast<LinuxPlatform*>(&orvel::platform());
    if (installed && !content.waitShown(installed->x())) {
      std::fprintf(stderr, "the applications did not show their windows\n");
    }
    return installed;
  }();
  return platform;
}

// The whole command with its reply line serialised as serve writes it, into `sink`; the line's
// length, 0 when the command failed.
std::size_t runScreenCommand(std::FILE* sink) {
  rj::Document args(rj::kObjectType);
  orvel::ErrorValue err;
  orvel::Result result = orvel::cmdScreen(args, err);
  if (!result) return 0;
  rj::Document reply(rj::kObjectType);
  auto& a = reply.GetAllocator();
  reply.AddMember("id", 1, a);
  reply.AddMember("ok", true, a);
  reply.AddMember("result", *result, a);
  rj::StringBuffer line;
  rj::Writer<rj::StringBuffer, rj::UTF8<>, rj::UTF8<>, rj::CrtAllocator, rj::kWriteValidateEncodingFlag> writer(line);
  reply.Accept(writer);
  std::fwrite(line.GetString(), 1, line.GetSize(), sink);
  std::fputc('\n', sink);
  std::fflush(sink);
  return line.GetSize() + 1;
}

void BM_LinuxScreenCommand(benchmark::State& state) {
  if (!desktop()) return state.SkipWithError("no X session");
  std::FILE* sink = std::fopen("/dev/null", "wb");
  std::size_t lineBytes = 0;
  for (auto _ : state) {
    lineBytes = runScreenCommand(sink);
    if (!lineBytes) {
      state.SkipWithError("screen failed");
      break;
    }
  }
  std::fclose(sink);
  state.counters["lineBytes"] = static_cast<double>(lineBytes);
}

// A connection of its own with one shared segment the size of the screen, attached once.
struct BareReader {
  xcb_connection_t* connection = nullptr;
  xcb_window_t root = 0;
  std::uint32_t segment = 0;
  void* memory = nullptr;

  BareReader() {
    int screen = 0;
    connection = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(connection)) return;
    root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    int id = shmget(IPC_PRIVATE, std::size_t{kWidth} * kHeight * 4, IPC_CREAT | 0600);
    memory = shmat(id, nullptr, 0);
    segment = xcb_generate_id(connection);
    xcb_generic_error_t* error = xcb_request_check(connection, xcb_shm_attach_checked(connection, segment, id, 0));
    shmctl(id, IPC_RMID, nullptr);
    if (error) {
      std::free(error);
      segment = 0;
    }
  }
  ~BareReader() {
    if (segment) xcb_shm_detach(connection, segment);
    if (memory) shmdt(memory);
    xcb_disconnect(connection);
  }
  bool ok() const { return segment != 0; }
  bool read() {
    xcb_shm_get_image_reply_t* reply = xcb_shm_get_image_reply(
        connection,
        xcb_shm_get_image(connection, root, 0, 0, kWidth, kHeight, ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, segment, 0),
        nullptr);
    std::free(reply);
    return reply != nullptr;
  }
};

void BM_BareShmRead(benchmark::State& state) {
  if (!desktop()) return state.SkipWithError("no X session");
  BareReader reader;
  if (!reader.ok()) return state.SkipWithError("no shared memory");
  for (auto _ : state) {
    if (!reader.read()) return state.SkipWithError("read failed");
  }
}

// The floor: the read, the scaling from the segment and the encoding, each with its buffers set
// up once.
class ScreenFloor {
 public:
  ScreenFloor() {
    const orvel::PixelSize size =
        orvel::requestedSize(orvel::kDefaultMaxEdge, orvel::kDefaultMaxPixels, kWidth, kHeight);
    width_ = static_cast<int>(size.width);
    height_ = static_cast<int>(size.height);
    scaled_.resize(size.width * size.height);
    source_ = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, static_cast<std::uint32_t*>(reader_.memory),
                                       kWidth * 4);
    target_ = pixman_image_create_bits(PIXMAN_x8r8g8b8, width_, height_, scaled_.data(), width_ * 4);
    pixman_transform_t transform;
    pixman_transform_init_scale(&transform, pixman_double_to_fixed(double(kWidth) / width_),
                                pixman_double_to_fixed(double(kHeight) / height_));
    pixman_image_set_transform(source_, &transform);
    pixman_image_set_filter(source_, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(source_, PIXMAN_REPEAT_PAD);
    handle_ = tjInitCompress();
    capacity_ = tjBufSize(width_, height_, TJSAMP_420);
    buffer_ = tjAlloc(static_cast<int>(capacity_));
  }
  ~ScreenFloor() {
    tjFree(buffer_);
    tjDestroy(handle_);
    pixman_image_unref(target_);
    pixman_image_unref(source_);
  }
  bool ok() const { return reader_.ok(); }
  int width() const { return width_; }
  // The JPEG's size; 0 when something failed.
  unsigned long run() {
    if (!reader_.read()) return 0;
    pixman_image_composite32(PIXMAN_OP_SRC, source_, nullptr, target_, 0, 0, 0, 0, 0, 0, width_, height_);
    unsigned long bytes = capacity_;
    int failed = tjCompress2(handle_, reinterpret_cast<unsigned char*>(scaled_.data()), width_, width_ * 4, height_,
                             TJPF_BGRX, &buffer_, &bytes, TJSAMP_420, 80, TJFLAG_NOREALLOC);
    return failed ? 0 : bytes;
  }

 private:
  BareReader reader_;
  int width_ = 0, height_ = 0;
  std::vector<std::uint32_t> scaled_;
  pixman_image_t* source_ = nullptr;
  pixman_image_t* target_ = nullptr;
  tjhandle handle_ = nullptr;
  unsigned long capacity_ = 0;
  unsigned char* buffer_ = nullptr;
};

void BM_LinuxScreenFloor(benchmark::State& state) {
  if (!desktop()) return state.SkipWithError("no X session");
  ScreenFloor floor;
  if (!floor.ok()) return state.SkipWithError("no shared memory");
  unsigned long bytes = 0;
  for (auto _ : state) {
    bytes = floor.run();
    if (!bytes) return state.SkipWithError("floor failed");
  }
  state.counters["width"] = floor.width();
  state.counters["bytes"] = static_cast<double>(bytes);
}

// Our read of the root into a bitmap (shared memory and the conversion to RGBA).
void BM_LinuxRootRead(benchmark::State& state) {
  LinuxPlatform* platform = desktop();
  if (!platform) return state.SkipWithError("no X session");
  for (auto _ : state) benchmark::DoNotOptimize(platform->x().captureRoot({0, 0, kWidth, kHeight}));
}

// The capture service's image of the display at the command's size (read and scaled).
void BM_LinuxDisplayCapture(benchmark::State& state) {
  LinuxPlatform* platform = desktop();
  if (!platform) return state.SkipWithError("no X session");
  auto filter = platform->scDisplayFilter(platform->cgMainDisplayID(), {});
  if (!filter) return state.SkipWithError("no display");
  const orvel::PixelSize size =
      orvel::requestedSize(orvel::kDefaultMaxEdge, orvel::kDefaultMaxPixels, kWidth, kHeight);
  orvel::CaptureConfig config;
  config.width = size.width;
  config.height = size.height;
  for (auto _ : state) {
    platform->scCaptureImage(*filter, config, [](std::optional<orvel::Bitmap> image) {
      benchmark::DoNotOptimize(image);
    });
  }
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The figure: the command and the floor taken in turns, so that both meet the same load of the
// machine, and the medians compared.
void printFigure(int rounds) {
  if (!desktop()) return;
  ScreenFloor floor;
  if (!floor.ok()) return;
  std::FILE* sink = std::fopen("/dev/null", "wb");
  std::vector<double> command, bare;
  using Clock = std::chrono::steady_clock;
  for (int i = -3; i < rounds; ++i) {  // three rounds to warm up
    auto t0 = Clock::now();
    bool done = runScreenCommand(sink) > 0;
    auto t1 = Clock::now();
    done = floor.run() > 0 && done;
    auto t2 = Clock::now();
    if (!done) {
      std::printf("screen figure: a run failed\n");
      break;
    }
    if (i < 0) continue;
    command.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    bare.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  std::fclose(sink);
  if (command.empty()) return;
  const double c = median(command), f = median(bare);
  std::printf("screen 1920x1080 -> %dpx wide, %d rounds: command %.2f ms, floor %.2f ms (medians): %.2fx\n",
              floor.width(), static_cast<int>(command.size()), c, f, c / f);
}

}  // namespace

BENCHMARK(BM_LinuxScreenCommand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinuxScreenFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinuxRootRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinuxDisplayCapture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareShmRead)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  printFigure(60);
  benchmark::Shutdown();
  return 0;
}
