// Screenshot encoding at the look and screen size (1456 x 1000 pixels): shrinking a 2912 x 2000
// capture, our JPEG path with and without the record's base64, and TurboJPEG called bare on the
// same pixels at the same quality, so the overhead of our path shows in the same run.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <turbojpeg.h>

#include <cstdint>
#include <vector>

#include "observe/base64.h"
#include "observe/jpeg_encoder.h"
#include "observe/jpeg_image.h"
#include "observe/scale_bitmap.h"
#include "observe/shrink.h"

namespace {

// Something like a desktop: a gradient background, flat panels, and a band of fine detail that
// stands in for text.
orvel::Bitmap screenLike(std::size_t width, std::size_t height) {
  orvel::Bitmap b{width, height, std::vector<std::uint8_t>(width * height * 4)};
  std::uint32_t state = 12345;
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      std::uint8_t* px = &b.rgba[(y * width + x) * 4];
      px[0] = static_cast<std::uint8_t>(x * 255 / width);
      px[1] = static_cast<std::uint8_t>(y * 255 / height);
      px[2] = 160;
      px[3] = 255;
      if (x % 400 < 300 && y % 300 < 200) px[0] = px[1] = px[2] = 240;  // panels
      if (y % 300 > 40 && y % 300 < 140 && x % 400 < 280 && x % 400 > 20) {  // "text"
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        px[0] = px[1] = px[2] = (state & 3) == 0 ? 20 : 240;
      }
    }
  }
  return b;
}

const orvel::Bitmap& capture() {
  static const orvel::Bitmap image = screenLike(2912, 2000);
  return image;
}

const orvel::Bitmap& shrunk() {
  static const orvel::Bitmap image = *orvel::scaleBitmap(capture(), 1456, 1000);
  return image;
}

void BM_ScaleHalf(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(orvel::scaleBitmap(capture(), 1456, 1000));
}

void BM_JpegOurEncoder(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto jpeg = orvel::threadJpegEncoder().encode(shrunk(), 0.8);
    bytes = jpeg ? jpeg->size() : 0;
    benchmark::DoNotOptimize(jpeg);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

// The whole record: encoding, budget check and base64 into a reply document.
void BM_JpegImageRecord(benchmark::State& state) {
  for (auto _ : state) {
    rapidjson::Document reply(rapidjson::kObjectType);
    benchmark::DoNotOptimize(orvel::jpegImage(shrunk(), orvel::kDefaultMaxJpegBytes, reply.GetAllocator()));
  }
}

// TurboJPEG alone: one handle and one preallocated buffer for the whole run, the same pixel
// format, subsampling and quality as our path.
void BM_JpegBareTurbo(benchmark::State& state) {
  const orvel::Bitmap& image = shrunk();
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

void BM_Base64OfJpeg(benchmark::State& state) {
  auto jpeg = orvel::threadJpegEncoder().encode(shrunk(), 0.8);
  std::vector<std::uint8_t> bytes(jpeg->begin(), jpeg->end());
  std::vector<char> text(orvel::base64Length(bytes.size()));
  for (auto _ : state) {
    benchmark::DoNotOptimize(orvel::base64Encode(bytes, text.data()));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

}  // namespace

BENCHMARK(BM_ScaleHalf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegOurEncoder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegBareTurbo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegImageRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Base64OfJpeg)->Unit(benchmark::kMicrosecond);
