// Orvel's own site by its address alone, and the address an address field holds.
#include "platform/site_address.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace orvel::test {
namespace {

// Each case pairs a text with the parse expected from it, and nullopt means parseUrl must refuse
// it. Scheme and host come back in lower case, and path and query are dropped. A text with no host
// (mailto) or no scheme at all (a relative path) still parses, with those members empty.
TEST(ParseUrl, TheSchemeAndHostInLowerCase) {
  struct Case {
    const char* text;
    std::optional<ParsedUrl> parsed;
  };
  const Case cases[] = {
      {"HTTPS://App.Orvel.AI/Path?Q=1", ParsedUrl{"https", "app.orvel.ai"}},
      {"mailto:someone@example.com", ParsedUrl{"mailto", ""}},
      {"/relative/path", ParsedUrl{"", ""}},
      {"https://bad host/", std::nullopt},
      {"https://\xc3\x96rvel.ai/", std::nullopt},  // a host is ASCII only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = parseUrl(c.text);
    // ASSERT ends the case on a mismatch, so below c.parsed holds a value whenever parsed does,
    // and c.parsed-> is never reached while it is empty.
    ASSERT_EQ(parsed.has_value(), c.parsed.has_value());
    if (parsed) {
      EXPECT_EQ(parsed->scheme, c.parsed->scheme);
      EXPECT_EQ(parsed->host, c.parsed->host);
    }
  }
}

// Only a host equal to orvel.ai or ending in ".orvel.ai", in any letter case, counts. The domain
// elsewhere does not count: as a prefix, inside a longer name, in the path, or as the part before
// "@". A text without a scheme, an empty text and null are all false.
TEST(IsOrvelSite, TheDomainAndItsSubdomainsOnly) {
  struct Case {
    std::optional<std::string> text;
    bool site;
  };
  const Case cases[] = {
      {"https://orvel.ai/x", true},         {"https://orvel.ai", true},
      {"https://app.orvel.ai", true},       {"http://a.b.orvel.ai/path?q=1", true},
      {"https://ORVEL.AI", true},           {"https://App.Orvel.Ai/x", true},
      {"https://notorvel.ai", false},       {"https://orvel.ai.evil.com", false},
      {"https://evil.com/orvel.ai", false}, {"https://orvel.ai@evil.com/", false},
      {"https://orvel.aix", false},         {"orvel.ai", false},
      {"orvel.ai/pricing", false},          {"", false},
      {std::nullopt, false},
  };
  for (const Case& c : cases) {
    // value_or gives the null case a printable label, since an optional cannot be streamed.
    EXPECT_EQ(isOrvelSite(c.text), c.site) << c.text.value_or("(null)");
  }
}

TEST(AddressURL, ReadsWhatAnAddressFieldHolds) {
  const std::string longest = "https://example.com/" + std::string(1980, 'a');
  ASSERT_EQ(longest.size(), 2000u);
  struct Case {
    std::optional<std::string> text;
    std::optional<std::string> address;
  };
  const Case cases[] = {
      {"example.com", "https://example.com"},
      {"  example.com/a\n", "https://example.com/a"},
      {"\t\r\nhttps://orvel.ai/pricing \n", "https://orvel.ai/pricing"},
      {"orvel.ai/pricing", "https://orvel.ai/pricing"},
      {"http://example.com/a?b", "http://example.com/a?b"},
      {"HTTPS://Example.com", "HTTPS://Example.com"},
      {"orvel ai pricing", std::nullopt},
      {"example.com/a\tb", std::nullopt},
      {"ftp://example.com", std::nullopt},
      {"localhost", std::nullopt},
      {"pricing", std::nullopt},
      {"http://localhost:8080/x", std::nullopt},
      {".example.com", std::nullopt},
      {"example.com.", std::nullopt},
      {"https://.example.com/", std::nullopt},
      {"", std::nullopt},
      {" \n\t", std::nullopt},
      {std::nullopt, std::nullopt},
      {longest, longest},
      {longest + "a", std::nullopt},
      {"   " + longest + "  ", longest},
  };
  for (const Case& c : cases) {
    // Only the first 60 characters go into a failure message, so the 2000-character cases stay
    // readable.
    std::string shown = c.text ? c.text->substr(0, 60) : "(null)";
    EXPECT_EQ(addressURL(c.text), c.address) << '"' << shown << '"';
  }
}

}  // namespace
}  // namespace orvel::test
