// Text into a JSON document, one way for every reply, record and scene: whole, never cut short.
//
// Contract: pure; any thread. The string is copied into the allocator's memory and owned there.
#pragma once

#include <string_view>

#include <rapidjson/document.h>

namespace orvel {

// A JSON string holding the whole text, an embedded NUL included (a copy made from a C string
// would end at it). The text should be valid UTF-8, as every text from another application is
// once it has entered the helper (platform/text.h): a reply holding invalid text cannot be written.
inline rapidjson::Value stringValue(std::string_view text, rapidjson::Document::AllocatorType& allocator) {
  return rapidjson::Value(text.data(), static_cast<rapidjson::SizeType>(text.size()), allocator);
}

}  // namespace orvel
