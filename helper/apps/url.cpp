/*
 * Parses a URL with uriparser and returns its scheme and host lowercased, each empty when the URL
 * lacks it.
 */
#include "apps/url.h"

#include <uriparser/Uri.h>

#include "apps/names.h"

namespace orvel {

std::optional<ParsedUrl> parseUrl(std::string_view text) {
  std::string owned(text);  // the parser wants a terminated string
  UriUriA uri;
  const char* errorPos = nullptr;
  if (uriParseSingleUriA(&uri, owned.c_str(), &errorPos) != URI_SUCCESS) return std::nullopt;
  auto part = [](const UriTextRangeA& range) {
    return range.first ? lowerCase(std::string_view(range.first, static_cast<std::size_t>(range.afterLast - range.first)))
                       : std::string();
  };
  // Both parts are copied out before uriFreeUriMembersA releases the parser's members, whose
  // ranges point into `owned`.
  ParsedUrl parsed{part(uri.scheme), part(uri.hostText)};
  uriFreeUriMembersA(&uri);
  return parsed;
}

}  // namespace orvel
