// apps-info: the display name of each installed application, one "id<TAB>name" line per id.
#include <cstdio>

#include "apps/app_refs.h"
#include "apps/names.h"
#include "platform/text.h"
#include "platform/workspace.h"
#include "service/cli.h"

namespace orvel {
namespace {
// Control characters would break the line format; each becomes one blank.
std::string withoutControlCharacters(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) {
      out += ' ';
    } else if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
      out += ' ';  // U+0080 to U+009F
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}
}  // namespace

int toolAppsInfo(const Arguments& ids) {
  for (const auto& id : ids) {
    auto path = workspace().applicationPathForBundleIdentifier(id);
    if (!path) continue;
    std::string name = localizedAppName(workspace().bundleAt(*path)).value_or("");
    if (name.empty()) name = validUtf8(workspace().fileDisplayName(*path));
    if (pathExtension(name) == "app") name = std::string(withoutExtension(name));
    std::printf("%s\t%s\n", id.c_str(), withoutControlCharacters(name).c_str());
  }
  return 0;
}

}  // namespace orvel
