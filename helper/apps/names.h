// Text helpers for application names: trimming, case-insensitive comparison, the "app" extension.
#pragma once

#include <string>
#include <string_view>

namespace orvel {

// Without spaces and tabs at either end (line breaks stay).
std::string trimBlanks(std::string_view text);
std::string lowerCase(std::string_view text);
bool equalsIgnoringCase(std::string_view a, std::string_view b);
// The text's path extension (what follows the last dot of its last component), or "".
std::string_view pathExtension(std::string_view path);
// The text without its extension and the dot before it.
std::string_view withoutExtension(std::string_view path);
std::string_view lastPathComponent(std::string_view path);

}  // namespace orvel
