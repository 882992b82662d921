#include "platform/drawing/jpeg_compressor.h"

#include <turbojpeg.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace orvel::pictures {
namespace {

class TurboJpegCompressor final : public JpegCompressor {
 public:
  explicit TurboJpegCompressor(tjhandle handle) : handle_(handle) {}
  ~TurboJpegCompressor() override {
    if (buffer_) tjFree(buffer_);
    tjDestroy(handle_);
  }
  TurboJpegCompressor(const TurboJpegCompressor&) = delete;
  TurboJpegCompressor& operator=(const TurboJpegCompressor&) = delete;

  std::optional<std::span<const std::uint8_t>> compress(const Bitmap& image, double quality) override {
    if (image.width == 0 || image.height == 0 || image.width > INT_MAX / 4 || image.height > INT_MAX ||
        image.rgba.size() != image.width * image.height * 4) {
      return std::nullopt;
    }
    const int width = static_cast<int>(image.width);
    const int height = static_cast<int>(image.height);
    // Grown to the worst case up front, so the library writes in place and never reallocates
    // mid-encoding; the buffer is kept for the next image.
    const unsigned long worst = tjBufSize(width, height, TJSAMP_420);
    if (worst == static_cast<unsigned long>(-1) || worst > INT_MAX) return std::nullopt;
    if (capacity_ < worst) {
      if (buffer_) tjFree(buffer_);
      buffer_ = tjAlloc(static_cast<int>(worst));
      capacity_ = buffer_ ? worst : 0;
      if (!buffer_) return std::nullopt;
    }
    const int libQuality = std::clamp(static_cast<int>(std::lround(quality * 100)), 1, 100);
    unsigned long size = capacity_;
    if (tjCompress2(handle_, image.rgba.data(), width, width * 4, height, TJPF_RGBX, &buffer_, &size, TJSAMP_420,
                    libQuality, TJFLAG_NOREALLOC) != 0) {
      return std::nullopt;
    }
    return std::span<const std::uint8_t>(buffer_, size);
  }

 private:
  tjhandle handle_;
  unsigned char* buffer_ = nullptr;  // the library's output buffer, grown by us and reused
  unsigned long capacity_ = 0;       // bytes allocated at buffer_
};

}  // namespace

std::unique_ptr<JpegCompressor> newTurboJpegCompressor() {
  tjhandle handle = tjInitCompress();
  if (!handle) return nullptr;
  return std::make_unique<TurboJpegCompressor>(handle);
}

}  // namespace orvel::pictures
