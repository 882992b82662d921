/*
 * Text helpers for names and paths. ASCII-only text is lowercased byte by byte; other text is
 * decoded as UTF-8 one character at a time and lowercased through a process-wide UTF-8 locale, and
 * bytes that do not decode are copied unchanged. The path helpers return views into the caller's
 * text without allocating, so their results live only as long as that text.
 */
#include "apps/names.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <iterator>
#include <optional>

#include "platform/utf16.h"

namespace orvel {
namespace {
std::string trimOf(std::string_view text, std::string_view blanks) {
  auto start = text.find_first_not_of(blanks);
  // Text made only of blanks gives an empty string.
  if (start == std::string_view::npos) return "";
  auto end = text.find_last_not_of(blanks);
  return std::string(text.substr(start, end - start + 1));
}
// ASCII-only folding: every byte from 0x80 up, including each byte of a multi-byte character,
// passes through unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The Unicode character tables, made once and never freed.
locale_t unicodeLocale() {
  // If the locale cannot be made this stays null, and lowerCase then falls back to ASCII-only
  // folding for all text.
  static locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return locale;
}

// Decodes one UTF-8 character at `i`; nullopt for a byte that starts no valid character.
std::optional<char32_t> decode(std::string_view s, std::size_t& i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b = byte(i);
  // Lead bytes 0xc2–0xdf start two-byte characters, 0xe0–0xef three-byte and 0xf0–0xf4 four-byte;
  // continuation bytes, 0xc0–0xc1 and 0xf5 upward get -1.
  int extra = b >= 0xf5 ? -1 : b >= 0xf0 ? 3 : b >= 0xe0 ? 2 : b >= 0xc2 ? 1 : -1;
  if (b < 0x80) {
    ++i;
    return b;
  }
  // The whole character must fit: a three-byte lead 0xe2 at index size-2 gives i+2 == size, so it
  // fails.
  if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size()) return std::nullopt;
  // Keeps the lead byte's payload bits: 0x3f >> 1 = 0x1f for two bytes, 0x0f for three, 0x07 for
  // four.
  char32_t c = b & (0x3f >> extra);
  for (int k = 1; k <= extra; ++k) {
    unsigned char next = byte(i + static_cast<std::size_t>(k));
    if ((next & 0xc0) != 0x80) return std::nullopt;
    c = (c << 6) | (next & 0x3f);
  }
  i += static_cast<std::size_t>(extra) + 1;
  return c;
}

}  // namespace

std::string trimBlanks(std::string_view text) { return trimOf(text, " \t"); }

std::string lowerCase(std::string_view text) {
  bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  std::string out;
  out.reserve(text.size());
  if (ascii || !unicodeLocale()) {
    std::transform(text.begin(), text.end(), std::back_inserter(out), lower);
    return out;
  }
  for (std::size_t i = 0; i < text.size();) {
    // decode leaves i unchanged when it fails, so the else branch copies just that one byte and
    // resumes at the next.
    if (auto c = decode(text, i)) {
      appendUtf8(static_cast<char32_t>(towlower_l(static_cast<wint_t>(*c), unicodeLocale())), out);
    } else {
      out += text[i++];  // not valid text: kept as it is
    }
  }
  return out;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  // Fast path for texts equal under ASCII folding; otherwise both sides are fully lowercased,
  // which also covers characters whose lower forms differ in byte length.
  if (a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return lower(x) == lower(y);
      })) {
    return true;
  }
  return lowerCase(a) == lowerCase(b);
}

std::string_view lastPathComponent(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  // Trailing slashes are dropped except a lone "/": "a/b.app/" gives "b.app", and "/" gives "".
  auto slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view pathExtension(std::string_view path) {
  std::string_view name = lastPathComponent(path);
  auto dot = name.find_last_of('.');
  // A leading dot is not an extension: ".app" gives "", "Safari.app" gives "app".
  if (dot == std::string_view::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

std::string_view withoutExtension(std::string_view path) {
  std::string_view ext = pathExtension(path);
  if (ext.empty()) return path;
  std::string_view trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.remove_suffix(1);
  // Removes the extension and its dot after dropping trailing slashes: "/A/Mail.app/" has
  // extension "app", trimmed length 11, so 11 - 3 - 1 = 7 gives "/A/Mail".
  return trimmed.substr(0, trimmed.size() - ext.size() - 1);
}

}  // namespace orvel
