#include "observe/jpeg_image.h"

#include "observe/base64.h"
#include "observe/jpeg_encoder.h"
#include "observe/scale_bitmap.h"

namespace orvel {

rapidjson::Value imageRecord(std::size_t width, std::size_t height, std::span<const std::uint8_t> jpeg,
                             rapidjson::Document::AllocatorType& allocator) {
  // The text goes straight into the document's pool and the value refers to it: a copying
  // SetString would double the largest string of the reply.
  const std::size_t length = base64Length(jpeg.size());
  char* text = static_cast<char*>(allocator.Malloc(length + 1));
  base64Encode(jpeg, text);
  text[length] = '\0';
  rapidjson::Value record(rapidjson::kObjectType);
  record.AddMember("mime", "image/jpeg", allocator);
  record.AddMember("width", static_cast<std::uint64_t>(width), allocator);
  record.AddMember("height", static_cast<std::uint64_t>(height), allocator);
  record.AddMember("data", rapidjson::Value(rapidjson::StringRef(text, static_cast<rapidjson::SizeType>(length))),
                   allocator);
  return record;
}

std::optional<rapidjson::Value> jpegImage(const Bitmap& image, std::size_t maxBytes,
                                          rapidjson::Document::AllocatorType& allocator) {
  JpegEncoder& encoder = threadJpegEncoder();
  auto fits = [&](const std::optional<std::span<const std::uint8_t>>& jpeg) {
    return jpeg && jpeg->size() <= maxBytes;
  };
  if (auto jpeg = encoder.encode(image, kFirstJpegQuality); fits(jpeg)) {
    return imageRecord(image.width, image.height, *jpeg, allocator);
  }
  // Full, half and quarter size; an eighth would be too small to read.
  std::optional<Bitmap> smaller;
  const Bitmap* current = &image;
  for (int attempt = 1; attempt <= 3; ++attempt) {
    if (auto jpeg = encoder.encode(*current, kSmallerJpegQuality); fits(jpeg)) {
      return imageRecord(current->width, current->height, *jpeg, allocator);
    }
    if (attempt == 3) break;
    smaller = halveBitmap(*current);
    if (!smaller) return std::nullopt;
    current = &*smaller;
  }
  return std::nullopt;
}

}  // namespace orvel
