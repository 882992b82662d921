// The screen command on a 1456 x 1000 screenshot of the demo desktop, piece by piece: drawing the
// display (the simulated desktop's stand-in for the system's capture), shrinking a full-resolution
// capture, our JPEG encoding, base64, and the whole command with its reply line serialised; beside
// TurboJPEG called bare (one reused handle) on the same pixels at quality 80, in the same run.
//
// The demo desktop's main display is given 1456 x 1000 points at two pixels per point, and the
// command is asked for up to 1456000 pixels, so the screenshot is exactly 1456 x 1000.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <turbojpeg.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "job/lines.h"
#include "observe/base64.h"
#include "observe/capture.h"
#include "observe/jpeg_encoder.h"
#include "observe/jpeg_image.h"
#include "observe/scale_bitmap.h"
#include "observe/screen_command.h"
#include "observe/shrink.h"
#include "platform/process_state.h"
#include "platform/sim/backend.h"
#include "platform/sim/sim_platform.h"
#include "platform/sim/sim_render.h"

namespace {
namespace rj = rapidjson;

constexpr orvel::Rect kArea{0, 0, 1456, 1000};

// The demo scene with its main display made 1456 x 1000 points at two pixels per point.
const std::string& sceneText() {
  static const std::string text = [] {
    rj::Document scene;
    scene.Parse(orvel::sim::kDemoScene);
    auto& a = scene.GetAllocator();
    rj::Value& main = scene["displays"][0];
    main["bounds"].SetArray().PushBack(0, a).PushBack(0, a).PushBack(1456, a).PushBack(1000, a);
    main["pixelWidth"].SetInt(2912);
    rj::StringBuffer buffer;
    rj::Writer<rj::StringBuffer> writer(buffer);
    scene.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
  }();
  return text;
}

// Installs a fresh desktop of that scene (other benchmarks of the program install their own).
orvel::sim::SimPlatform& useScreenDesktop() {
  std::string error;
  auto platform = orvel::sim::simPlatformFromScene(sceneText(), error);
  orvel::sim::SimPlatform& desktop = *platform;
  orvel::installProcessState(std::make_unique<orvel::ProcessState>());
  orvel::installPlatform(std::move(platform));
  return desktop;
}

orvel::Bitmap render(orvel::sim::SimPlatform& desktop, std::size_t width, std::size_t height) {
  return *desktop.withDesktop(
      [&](const orvel::sim::Desktop& d) { return orvel::sim::renderArea(d, kArea, {}, width, height); });
}

const orvel::Bitmap& screenshot() {
  static const orvel::Bitmap image = render(useScreenDesktop(), 1456, 1000);
  return image;
}

const orvel::Bitmap& fullResolution() {
  static const orvel::Bitmap image = render(useScreenDesktop(), 2912, 2000);
  return image;
}

// A capture through the service of a display that has not changed since the last one: what the
// command waits for before it encodes.
void BM_ScreenCaptureUnchanged(benchmark::State& state) {
  useScreenDesktop();
  for (auto _ : state) {
    auto image = orvel::captureDisplay(0, 1456, 1456000);
    if (!image) {
      state.SkipWithError("capture failed");
      break;
    }
    benchmark::DoNotOptimize(image);
  }
}

void BM_ScreenRender(benchmark::State& state) {
  orvel::sim::SimPlatform& desktop = useScreenDesktop();
  for (auto _ : state) benchmark::DoNotOptimize(render(desktop, 1456, 1000));
}

// What a capture at full resolution would cost to shrink (the service is asked for the final
// size, so the command itself never does this).
void BM_ScreenScaleFromFull(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(orvel::scaleBitmap(fullResolution(), 1456, 1000));
}

void BM_ScreenJpegOurs(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto jpeg = orvel::threadJpegEncoder().encode(screenshot(), orvel::kFirstJpegQuality);
    bytes = jpeg ? jpeg->size() : 0;
    benchmark::DoNotOptimize(jpeg);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

// TurboJPEG alone: one handle and one preallocated buffer for the whole run, the same pixel
// format, subsampling and quality as our path.
void BM_ScreenJpegBare(benchmark::State& state) {
  const orvel::Bitmap& image = screenshot();
  const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
  tjhandle handle = tjInitCompress();
  unsigned long capacity = tjBufSize(w, h, TJSAMP_420);
  unsigned char* buffer = tjAlloc(static_cast<int>(capacity));
  unsigned long size = 0;
  for (auto _ : state) {
    size = capacity;
    int failed = tjCompress2(handle, image.rgba.data(), w, w * 4, h, TJPF_RGBX, &buffer, &size, TJSAMP_420, 80,
                             TJFLAG_NOREALLOC);
    benchmark::DoNotOptimize(failed);
    benchmark::DoNotOptimize(buffer);
  }
  state.counters["bytes"] = static_cast<double>(size);
  tjFree(buffer);
  tjDestroy(handle);
}

void BM_ScreenBase64(benchmark::State& state) {
  auto jpeg = orvel::threadJpegEncoder().encode(screenshot(), orvel::kFirstJpegQuality);
  std::vector<std::uint8_t> bytes(jpeg->begin(), jpeg->end());
  std::vector<char> text(orvel::base64Length(bytes.size()));
  for (auto _ : state) {
    benchmark::DoNotOptimize(orvel::base64Encode(bytes, text.data()));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// Capture (of an unchanged display: a copy of the last frame), encoding, base64, the snapshot, and
// the reply line as serve formats it (formatLine), sent to /dev/null.
void BM_ScreenCommand(benchmark::State& state) {
  useScreenDesktop();
  rj::Document args;
  args.Parse(R"({"maxPixels": 1456000})");
  std::FILE* sink = std::fopen("/dev/null", "wb");
  std::size_t lineBytes = 0;
  for (auto _ : state) {
    orvel::ErrorValue err;
    orvel::Result result = orvel::cmdScreen(args, err);
    if (!result) {
      state.SkipWithError("screen failed");
      break;
    }
    rj::Document reply(rj::kObjectType);
    auto& a = reply.GetAllocator();
    reply.AddMember("id", 1, a);
    reply.AddMember("ok", true, a);
    reply.AddMember("result", *result, a);
    rj::StringBuffer line;
    orvel::formatLine(reply, line);
    std::fwrite(line.GetString(), 1, line.GetSize(), sink);
    std::fflush(sink);
    lineBytes = line.GetSize();
  }
  std::fclose(sink);
  state.counters["lineBytes"] = static_cast<double>(lineBytes);
}

}  // namespace

BENCHMARK(BM_ScreenRender)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenCaptureUnchanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenScaleFromFull)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenJpegOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenJpegBare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenBase64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenCommand)->Unit(benchmark::kMillisecond);
