#pragma once

#include <cstddef>
#include <string_view>

namespace orvel::browser_host {

// Writes every byte, carrying on after partial writes and EINTR.
// Returns false on any other error.
bool write_fully(int fd, const void* data, std::size_t size);

// Writes one frame made of `text`: the length, then the text.
// Returns 0, or -1 on error.
int write_frame(int fd, std::string_view text);

}  // namespace orvel::browser_host
