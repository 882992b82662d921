// A screenshot as the image record replies carry: JPEG within a byte budget, base64 in one line.
//
// Record: {"mime": "image/jpeg", "width": w, "height": h, "data": base64 of the JPEG bytes}, with
// the width and height of the image that was encoded.
//
// Contract:
// - Threads: callable from any thread; it encodes with the calling thread's JpegEncoder
//   (jpeg_encoder.h). The allocator belongs to the document the record goes into and must not be
//   used by another thread during the call.
// - Memory: the record's strings live in `allocator` (the base64 text is written straight into
//   it, with no intermediate copy), so the record must not outlive the allocator's document.
// - Never blocks; fails with nullopt, which callers turn into their own reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include <rapidjson/document.h>

#include "platform/bitmap.h"

namespace orvel {

inline constexpr double kFirstJpegQuality = 0.8;
inline constexpr double kSmallerJpegQuality = 0.6;

// The image record of `image` at quality 0.8 when its JPEG takes at most `maxBytes` bytes, else
// at quality 0.6 at full, half and quarter width and height, the first that fits. nullopt when
// none fits or encoding or halving fails.
std::optional<rapidjson::Value> jpegImage(const Bitmap& image, std::size_t maxBytes,
                                          rapidjson::Document::AllocatorType& allocator);

// The record for `jpeg`, encoded at width x height pixels.
rapidjson::Value imageRecord(std::size_t width, std::size_t height, std::span<const std::uint8_t> jpeg,
                             rapidjson::Document::AllocatorType& allocator);

}  // namespace orvel
