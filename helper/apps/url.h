// The scheme and host of a URL, read with a real URL parser.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvel {

struct ParsedUrl {
  std::string scheme;  // lower case
  std::string host;    // lower case; empty when the URL has none
};

// nullopt when the text is not a valid URL reference.
std::optional<ParsedUrl> parseUrl(std::string_view text);

}  // namespace orvel
