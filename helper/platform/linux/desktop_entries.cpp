// Placeholder: filled in next.
#include "platform/linux/desktop_entries.h"

namespace orvel::linux_desktop {
DesktopEntries DesktopEntries::read() { return {}; }
DesktopEntries DesktopEntries::readFrom(const std::vector<std::string>&) { return {}; }
std::optional<DesktopEntry> DesktopEntries::parse(const std::string&, const std::string&) { return std::nullopt; }
const DesktopEntry* DesktopEntries::byId(const std::string&) const { return nullptr; }
std::vector<std::string> DesktopEntries::bundleNames() const { return {}; }
const DesktopEntry* DesktopEntries::byBundlePath(const std::string&) const { return nullptr; }
const DesktopEntry* DesktopEntries::forProcess(const std::string&, const std::string&, const std::string&) const {
  return nullptr;
}
const DesktopEntry* DesktopEntries::forScheme(const std::string&) const { return nullptr; }
std::string DesktopEntries::bundlePath(const DesktopEntry& entry) { return std::string(kApplicationsFolder) + "/" + entry.id + ".app"; }
Bundle DesktopEntries::bundle(const DesktopEntry& entry) { return Bundle{bundlePath(entry), entry.id, {}, {}, {}}; }
}  // namespace orvel::linux_desktop
