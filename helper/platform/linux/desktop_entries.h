// The installed applications of a Linux desktop: the XDG desktop entries of type Application in
// $XDG_DATA_HOME/applications and each folder of $XDG_DATA_DIRS (the first folder that has an id
// wins, as XDG's rules for desktop entries have it). An entry's desktop-file id without ".desktop"
// ("org.gtk.WidgetFactory3") stands where a Mac has a bundle identifier, and the bundle's path is
// "/Applications/<id>.app", so that the logic's scan of the applications folder finds them.
//
// Contract: read once, then immutable: any thread may read it without a lock. Texts are valid
// UTF-8 (made so where they are read).
#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/workspace.h"

namespace orvel::linux_desktop {

inline constexpr const char* kApplicationsFolder = "/Applications";

struct DesktopEntry {
  std::string id;          // the desktop-file id without ".desktop"
  std::string file;        // where the entry was read
  std::string name;        // Name
  std::map<std::string, std::string, std::less<>> localizedNames;  // Name[xx] by locale ("de", "pt_BR")
  std::string exec;        // Exec, as written
  std::string program;     // the first word of Exec, without its folder
  std::string startupWMClass;
  std::vector<std::string> mimeTypes;
  bool noDisplay = false;  // NoDisplay=true: installed, but not shown in menus
};

class DesktopEntries {
 public:
  // Reads the folders of the environment; a folder that cannot be read is skipped.
  static DesktopEntries read();
  // Reads one folder list (for tests): `dataDirs` are the parents of "applications".
  static DesktopEntries readFrom(const std::vector<std::string>& dataDirs);
  // Parses the text of one entry; nullopt when it is not an application that may be listed
  // (another type, Hidden=true, or no Name).
  static std::optional<DesktopEntry> parse(const std::string& id, const std::string& text);

  const DesktopEntry* byId(const std::string& id) const;
  // "<id>.app" of every entry that menus show, for the applications folder.
  std::vector<std::string> bundleNames() const;
  // The entry behind "/Applications/<id>.app" (or the entry's own file path).
  const DesktopEntry* byBundlePath(const std::string& path) const;
  // The entry of a running process: its WM_CLASS against StartupWMClass and the id, then its
  // executable's name against Exec. nullptr when none fits.
  const DesktopEntry* forProcess(const std::string& wmClass, const std::string& wmInstance,
                                 const std::string& executable) const;
  // The entry that opens an address's scheme: the first installed default from mimeapps.list,
  // else the first entry that lists x-scheme-handler/<scheme>.
  const DesktopEntry* forScheme(const std::string& scheme) const;

  static std::string bundlePath(const DesktopEntry& entry);
  // The bundle the workspace hands out for an entry (names as CFBundleName/CFBundleDisplayName).
  static Bundle bundle(const DesktopEntry& entry);

 private:
  std::vector<DesktopEntry> entries_;  // in id order
  // "x-scheme-handler/https" -> the ids chosen for it, in order of preference
  std::map<std::string, std::vector<std::string>, std::less<>> schemeDefaults_;
};

}  // namespace orvel::linux_desktop
