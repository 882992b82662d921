#include "observe/jpeg_encoder.h"

#include <turbojpeg.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace orvel {

JpegEncoder::JpegEncoder() : handle_(tjInitCompress()) {}

JpegEncoder::~JpegEncoder() {
  if (buffer_) tjFree(buffer_);
  if (handle_) tjDestroy(static_cast<tjhandle>(handle_));
}

std::optional<std::span<const std::uint8_t>> JpegEncoder::encode(const Bitmap& image, double quality) {
  if (!handle_ || image.width == 0 || image.height == 0 || image.width > INT_MAX / 4 ||
      image.height > INT_MAX || image.rgba.size() != image.width * image.height * 4) {
    return std::nullopt;
  }
  const int width = static_cast<int>(image.width);
  const int height = static_cast<int>(image.height);
  // Grown to the worst case up front, so the library writes in place and never reallocates
  // mid-encoding; the buffer is kept for the thread's next image.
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
  if (tjCompress2(static_cast<tjhandle>(handle_), image.rgba.data(), width, width * 4, height, TJPF_RGBX,
                  &buffer_, &size, TJSAMP_420, libQuality, TJFLAG_NOREALLOC) != 0) {
    return std::nullopt;
  }
  return std::span<const std::uint8_t>(buffer_, size);
}

JpegEncoder& threadJpegEncoder() {
  // One per thread: handles must not be shared between threads, and making one per image costs
  // a set-up and a fresh output buffer each time.
  thread_local JpegEncoder encoder;
  return encoder;
}

}  // namespace orvel
