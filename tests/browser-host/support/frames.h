#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fd_io.h"

namespace orvel::browser_host::testing {

inline constexpr std::size_t kMaxPayload = 1048576;
inline constexpr std::string_view kConnected = R"({"type":"status","connected":true})";
inline constexpr std::string_view kDisconnected = R"({"type":"status","connected":false})";

// A frame as it travels: a native-order 32-bit length, then the payload.
std::string frame(std::string_view payload);
// A header alone, announcing `length` bytes that may never come.
std::string frame_header(std::uint32_t length);
std::string auth_payload(std::string_view key);

// Reads one frame and returns its payload; nullopt if none arrives in time.
std::optional<std::string> read_frame(int fd, milliseconds timeout = kPatience);

// Deterministic filler, different for each seed, so a misplaced byte shows.
std::string patterned_bytes(std::size_t size, unsigned seed);

}  // namespace orvel::browser_host::testing
