// Orvel's own web site by its address: whether a URL's host is Orvel's domain, and which web
// address a browser's address field holds. Pure text checks (a URL parser and one build setting),
// kept at the bottom because the walk and the guards above it both ask them.
//
// Contract: pure functions; any thread; never block; never fail (what does not parse is no site
// and no address).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvel {

struct ParsedUrl {
  std::string scheme;  // lower case
  std::string host;    // lower case; empty when the URL has none
};

// The scheme and host of a URL, read with a real URL parser; nullopt when the text is not a valid
// URL reference.
std::optional<ParsedUrl> parseUrl(std::string_view text);

// True when the text is a URL whose host is Orvel's domain or one of its subdomains (compared in
// lower case). No scheme is added: "orvel.ai" alone has no host.
bool isOrvelSite(const std::optional<std::string>& text);

// The web address typed in an address field, or nullopt for a search or anything else: trimmed of
// white space and line breaks, at most 2000 bytes, without spaces or tabs inside, "https://" put in
// front when it has no "://", and kept only with a scheme beginning "http" and a host that holds a
// dot but neither begins nor ends with one.
std::optional<std::string> addressURL(const std::optional<std::string>& text);

}  // namespace orvel
