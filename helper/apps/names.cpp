#include "apps/names.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <iterator>

#include "platform/text.h"

namespace orvel {
namespace {
std::string trimOf(std::string_view text, std::string_view blanks) {
  auto start = text.find_first_not_of(blanks);
  if (start == std::string_view::npos) return "";
  auto end = text.find_last_not_of(blanks);
  return std::string(text.substr(start, end - start + 1));
}
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The Unicode character tables, made once and never freed.
locale_t unicodeLocale() {
  static locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return locale;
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
    Utf8Step step = decodeUtf8(text, i);
    if (step.valid) {
      appendUtf8(static_cast<char32_t>(towlower_l(static_cast<wint_t>(step.character), unicodeLocale())), out);
    } else {
      out.append(text, i, step.bytes);  // not valid text: kept as it is
    }
    i += step.bytes;
  }
  return out;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return lower(x) == lower(y);
      })) {
    return true;
  }
  return lowerCase(a) == lowerCase(b);
}

std::string_view lastPathComponent(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  auto slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view pathExtension(std::string_view path) {
  std::string_view name = lastPathComponent(path);
  auto dot = name.find_last_of('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

std::string_view withoutExtension(std::string_view path) {
  std::string_view ext = pathExtension(path);
  if (ext.empty()) return path;
  std::string_view trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.remove_suffix(1);
  return trimmed.substr(0, trimmed.size() - ext.size() - 1);
}

}  // namespace orvel
