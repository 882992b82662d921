#include "platform/site_address.h"

#include <uriparser/Uri.h>

#include <algorithm>

#include "build_settings.h"

namespace orvel {
namespace {

// A URL's scheme and host hold only ASCII (the parser refuses anything else there), so folding
// ASCII letters is all the lower-casing they need.
std::string asciiLowerCase(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return out;
}

std::string_view trimmedOfWhitespace(std::string_view text) {
  constexpr std::string_view kWhitespace = " \t\r\n\f\v";
  auto start = text.find_first_not_of(kWhitespace);
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(kWhitespace) - start + 1);
}

}  // namespace

std::optional<ParsedUrl> parseUrl(std::string_view text) {
  std::string owned(text);  // the parser wants a terminated string
  UriUriA uri;
  const char* errorPos = nullptr;
  if (uriParseSingleUriA(&uri, owned.c_str(), &errorPos) != URI_SUCCESS) return std::nullopt;
  auto part = [](const UriTextRangeA& range) {
    return range.first
               ? asciiLowerCase(std::string_view(range.first, static_cast<std::size_t>(range.afterLast - range.first)))
               : std::string();
  };
  ParsedUrl parsed{part(uri.scheme), part(uri.hostText)};
  uriFreeUriMembersA(&uri);
  return parsed;
}

bool isOrvelSite(const std::optional<std::string>& text) {
  if (!text || text->empty()) return false;
  auto url = parseUrl(*text);
  if (!url || url->host.empty()) return false;
  // A domain with other than ASCII letters matches no host either way.
  static const std::string domain = asciiLowerCase(kOwnSiteDomain);
  const std::string& host = url->host;
  return host == domain || (host.size() > domain.size() && host.ends_with(domain) &&
                            host[host.size() - domain.size() - 1] == '.');
}

std::optional<std::string> addressURL(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string address(trimmedOfWhitespace(*text));
  if (address.empty() || address.size() > 2000) return std::nullopt;
  if (address.find_first_of(" \t") != std::string::npos) return std::nullopt;  // a search, not an address
  if (address.find("://") == std::string::npos) address = "https://" + address;
  auto url = parseUrl(address);
  if (!url || url->scheme.compare(0, 4, "http") != 0) return std::nullopt;
  const std::string& host = url->host;
  if (host.find('.') == std::string::npos || host.front() == '.' || host.back() == '.') return std::nullopt;
  return address;
}

}  // namespace orvel
