// The installed applications of a Linux desktop, read from desktop entries written for each case.
#include "platform/linux/desktop_entries.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_dir.h"

namespace orvel::linux_desktop {
namespace {

using test::TempDir;

// Each case writes only its own keys under the main group; the link case shows that an entry whose
// Type is not Application is left out.
std::string entryText(const std::string& body) { return "[Desktop Entry]\nType=Application\n" + body; }

// A data folder ("share") with the given entries below its applications folder.
std::string dataDir(const TempDir& temp, const std::string& name,
                    const std::vector<std::pair<std::string, std::string>>& files) {
  std::string root = temp.file(name);
  // Failing mkdir calls are ignored, so the folders may already exist.
  mkdir(root.c_str(), 0755);
  mkdir((root + "/applications").c_str(), 0755);
  for (const auto& [file, text] : files) {
    std::string path = root + "/applications/" + file;
    // The file's own folder is made, so a file may sit one folder deep, as kde/konsole.desktop,
    // but no deeper.
    std::string folder = path.substr(0, path.rfind('/'));
    mkdir(folder.c_str(), 0755);
    test::writeFile(path, text);
  }
  return root;
}

// The action group's Name and Exec come after the main group and must not replace its values. The
// Exec line shows that the expected program is the bare name: the env prefix with its assignment,
// the quotes, the folder and the %U field code are all dropped. The trailing semicolon of MimeType
// gives no empty item.
TEST(DesktopEntryParse, ReadsTheMainGroupOnly) {
  auto entry = DesktopEntries::parse("org.xfce.mousepad", entryText(
      "Name=Mousepad\nName[de]=Maus\\sblock\nExec=env LANG=C \"/usr/bin/mousepad\" %U\n"
      "MimeType=text/plain;x-scheme-handler/txt;\n\n[Desktop Action preferences]\nName=Mousepad Preferences\n"
      "Exec=mousepad --preferences\n"));
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->name, "Mousepad");
  EXPECT_EQ(entry->localizedNames.at("de"), "Maus block");
  EXPECT_EQ(entry->program, "mousepad");
  EXPECT_EQ(entry->mimeTypes, (std::vector<std::string>{"text/plain", "x-scheme-handler/txt"}));
}

// Each case must give no entry at all: a Link, a Hidden entry, one without Name, and a Name that
// belongs to a group before the main one.
TEST(DesktopEntryParse, LeavesOutWhatIsNotAListedApplication) {
  const std::pair<const char*, std::string> cases[] = {
      {"a link", "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.com\n"},
      {"hidden", entryText("Name=Gone\nHidden=true\n")},
      {"no name", entryText("Exec=tool\n")},
      {"a name only in another group", "[Desktop Action x]\nName=X\n[Desktop Entry]\nType=Application\n"},
  };
  for (const auto& [what, text] : cases) EXPECT_FALSE(DesktopEntries::parse("x", text)) << what;
}

TEST(DesktopEntries, TheFirstFolderDecidesAnIdAndSubfoldersJoinTheId) {
  TempDir temp;
  std::string user = dataDir(temp, "user", {{"editor.desktop", entryText("Name=Hidden editor\nHidden=true\n")},
                                            {"viewer.desktop", entryText("Name=My viewer\n")}});
  std::string system = dataDir(temp, "system", {{"editor.desktop", entryText("Name=Editor\n")},
                                                {"viewer.desktop", entryText("Name=Viewer\n")},
                                                {"kde/konsole.desktop", entryText("Name=Konsole\n")}});
  // Folders are given first to last in precedence; the first folder holding an id decides it, even
  // when that entry is hidden.
  auto entries = DesktopEntries::readFrom({user, system});
  EXPECT_EQ(entries.byId("editor"), nullptr);  // the user's hidden entry hides the system's
  ASSERT_TRUE(entries.byId("viewer"));
  EXPECT_EQ(entries.byId("viewer")->name, "My viewer");
  // The kde subfolder joins the id with a dash, giving kde-konsole, and each bundle name is the id
  // with .app added.
  EXPECT_EQ(entries.bundleNames(), (std::vector<std::string>{"kde-konsole.app", "viewer.app"}));
  const DesktopEntry* konsole = entries.byBundlePath("/Applications/kde-konsole.app");
  ASSERT_TRUE(konsole);
  EXPECT_EQ(konsole->name, "Konsole");
  // The entry's own file path finds it too, while a path holding .. is not resolved and finds
  // nothing.
  EXPECT_EQ(entries.byBundlePath(konsole->file), konsole);
  EXPECT_EQ(entries.byBundlePath("/Applications/../kde-konsole.app"), nullptr);
}

TEST(DesktopEntries, ARunningProcessFindsItsEntry) {
  TempDir temp;
  std::string share = dataDir(
      temp, "share",
      {{"chromium.desktop", entryText("Name=Chromium Web Browser\nExec=/usr/bin/chromium %U\nStartupWMClass=chromium\n")},
       {"org.xfce.mousepad.desktop", entryText("Name=Mousepad\nExec=mousepad %U\n")},
       {"org.xfce.mousepad-settings.desktop", entryText("Name=Mousepad Settings\nExec=mousepad --preferences\nNoDisplay=true\n")},
       {"gtk3-widget-factory.desktop", entryText("Name=Widget Factory\nExec=gtk3-widget-factory\nNoDisplay=true\n")}});
  auto entries = DesktopEntries::readFrom({share});
  struct Case {
    const char* wmClass;
    const char* wmInstance;
    const char* executable;
    // A nullptr id means no entry may be found.
    const char* id;  // nullptr: none
  };
  // Mousepad must find org.xfce.mousepad rather than org.xfce.mousepad-settings, although both run
  // the mousepad program. NoDisplay entries can still be found, with an empty class and instance
  // too, through the program alone. Xterm has no entry.
  const Case cases[] = {
      {"Chromium", "chromium", "/usr/lib/chromium/chromium", "chromium"},  // by the class the entry names
      {"Mousepad", "mousepad", "/usr/bin/mousepad", "org.xfce.mousepad"},  // the last part of the id
      {"Gtk3-widget-factory", "gtk3-widget-factory", "/usr/bin/gtk3-widget-factory", "gtk3-widget-factory"},
      {"", "", "/usr/bin/gtk3-widget-factory", "gtk3-widget-factory"},  // by the program alone
      {"Xterm", "xterm", "/usr/bin/xterm", nullptr},
  };
  for (const auto& c : cases) {
    const DesktopEntry* found = entries.forProcess(c.wmClass, c.wmInstance, c.executable);
    if (!c.id) {
      EXPECT_EQ(found, nullptr) << c.executable;
    } else {
      // An assertion rather than an expectation, so that found->id is never read through a null
      // pointer.
      ASSERT_TRUE(found) << c.executable;
      EXPECT_EQ(found->id, c.id) << c.executable;
    }
  }
}

TEST(DesktopEntries, AnAddressOpensInTheDefaultForItsScheme) {
  TempDir temp;
  // mimeapps.list lies in the data folder itself, beside applications; its Added Associations
  // group does not choose the default.
  std::string share = dataDir(
      temp, "share",
      {{"a-browser.desktop", entryText("Name=A\nMimeType=x-scheme-handler/https;x-scheme-handler/mailto;\n")},
       {"b-browser.desktop", entryText("Name=B\nMimeType=x-scheme-handler/https;\n")},
       {"mimeapps.list", "[Added Associations]\nx-scheme-handler/https=a-browser.desktop\n"
                         "[Default Applications]\nx-scheme-handler/https=missing.desktop;b-browser.desktop\n"}});
  auto entries = DesktopEntries::readFrom({share});
  // The first default is not installed: the next one is taken, not the first entry listing https.
  ASSERT_TRUE(entries.forScheme("HTTPS"));
  // The id is the file name without .desktop.
  EXPECT_EQ(entries.forScheme("https")->id, "b-browser");
  // No default: the first entry that lists the scheme.
  ASSERT_TRUE(entries.forScheme("mailto"));
  EXPECT_EQ(entries.forScheme("mailto")->id, "a-browser");
  EXPECT_EQ(entries.forScheme("ftp"), nullptr);
}

}  // namespace
}  // namespace orvel::linux_desktop
