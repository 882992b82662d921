/*
 * Reads desktop entries from the XDG data folders and answers which entry matches a bundle path, a
 * running process or a URL scheme. readFrom walks each folder's applications tree, keeps the first
 * file found for each id, parses it into a DesktopEntry and sorts the entries by id so that byId
 * can search them by halving. read puts the mimeapps.list choices of the user and the system ahead
 * of those shipped in the data folders, and forScheme walks that list in order. Entries also
 * appear as bundles: a path under kApplicationsFolder made of the id plus ".app", with the id as
 * the bundle identifier.
 */
#include "platform/linux/desktop_entries.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "platform/text.h"

namespace orvel::linux_desktop {
namespace {

constexpr std::string_view kAppSuffix = ".app";

// Only ASCII letters change; bytes of multibyte UTF-8 characters pass through unchanged.
std::string asciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}
// An empty first argument never matches, so an entry without StartupWMClass cannot match a window
// whose class is empty.
bool sameIgnoringCase(std::string_view a, std::string_view b) { return !a.empty() && asciiLower(a) == asciiLower(b); }

// Strips spaces, tabs and carriage returns at both ends; a blank string gives an empty one.
std::string trimmed(std::string_view text) {
  std::size_t start = text.find_first_not_of(" \t\r");
  if (start == std::string_view::npos) return {};
  std::size_t end = text.find_last_not_of(" \t\r");
  return std::string(text.substr(start, end - start + 1));
}

// The escapes a desktop entry's string values may hold.
std::string unescaped(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A lone backslash at the end is kept as is; an unknown escape keeps the character after it,
    // so a doubled backslash becomes one backslash. The result is passed through validUtf8.
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    char next = value[++i];
    switch (next) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      default: out += next; break;
    }
  }
  return validUtf8(out);
}

// Empty items are dropped: "a;;b;" gives "a" and "b".
std::vector<std::string> splitList(std::string_view value, char separator) {
  std::vector<std::string> out;
  std::string item;
  for (char c : value) {
    if (c == separator) {
      if (!item.empty()) out.push_back(std::move(item));
      item.clear();
    } else {
      item += c;
    }
  }
  if (!item.empty()) out.push_back(std::move(item));
  return out;
}

// The program Exec starts: its first word (quotes removed), past an `env` and its assignments,
// without its folder.
std::string programOf(std::string_view exec) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false;
  // Double quotes toggle a run in which spaces do not split words, and the quotes themselves are
  // dropped; there are no backslash escapes. For env LANG=C "/opt/My App/run" %U the words are
  // env, LANG=C, /opt/My App/run and %U, and the program is "run".
  for (char c : exec) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ' ' && !quoted) {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  std::size_t i = 0;
  if (i < words.size() && (words[i] == "env" || words[i] == "/usr/bin/env")) {
    ++i;
    while (i < words.size() && words[i].find('=') != std::string::npos) ++i;
  }
  // Exec that is empty or holds only env and its assignments gives no program.
  if (i == words.size()) return {};
  const std::string& path = words[i];
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A missing or unreadable file gives an empty string, which parse turns into no entry.
std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  if (file) text << file.rdbuf();
  return text.str();
}

bool isDirectory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Every "*.desktop" file below `folder`, with its id: the path below the applications folder with
// '/' turned into '-'. Subfolders are walked to a small depth (menus nest one or two levels).
void collect(const std::string& folder, const std::string& prefix, int depth,
             std::vector<std::pair<std::string, std::string>>& out) {
  // A folder that cannot be opened adds nothing, without an error.
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  closedir(dir);
  // Sorting makes the walk independent of readdir's order, so which of two files with the same id
  // comes first is always the same.
  std::sort(names.begin(), names.end());
  for (const auto& name : names) {
    std::string path = folder + "/" + name;
    constexpr std::string_view suffix = ".desktop";
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      out.emplace_back(prefix + name.substr(0, name.size() - suffix.size()), path);
    } else if (depth > 0 && isDirectory(path)) {
      // A file at applications/menus/org.foo.desktop gets the id "menus-org.foo"; depth 2 from
      // readFrom allows two levels of subfolders.
      collect(path, prefix + name + "-", depth - 1, out);
    }
  }
}

using Defaults = std::map<std::string, std::vector<std::string>, std::less<>>;

// The [Default Applications] of a mimeapps.list: the ids listed for each type, in order.
void readDefaults(const std::string& path, Defaults& defaults) {
  std::istringstream lines(readFile(path));
  std::string line;
  bool inDefaults = false;
  // Only the [Default Applications] group is read; lines in any other group, comments and lines
  // without '=' are skipped.
  while (std::getline(lines, line)) {
    line = trimmed(line);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      inDefaults = line == "[Default Applications]";
      continue;
    }
    std::size_t equals = line.find('=');
    if (!inDefaults || equals == std::string::npos) continue;
    std::string type = trimmed(std::string_view(line).substr(0, equals));
    auto ids = splitList(std::string_view(line).substr(equals + 1), ';');
    auto& chosen = defaults[type];  // the files read first come first
    for (auto& listed : ids) {
      std::string id = trimmed(listed);
      // The ".desktop" suffix is removed so the ids compare with entry ids; the length test keeps
      // a bare ".desktop" from becoming an empty id.
      if (id.size() > 8 && id.compare(id.size() - 8, 8, ".desktop") == 0) id.resize(id.size() - 8);
      if (!id.empty()) chosen.push_back(std::move(id));
    }
  }
}

// An unset or empty variable gives the fallback; empty items between colons are dropped.
std::vector<std::string> environmentList(const char* name, const std::vector<std::string>& fallback) {
  const char* value = std::getenv(name);
  if (!value || !*value) return fallback;
  return splitList(value, ':');
}

// With the variable unset and HOME unset too, the result is underHome alone, a path from the root.
std::string userFolder(const char* name, const char* underHome) {
  if (const char* value = std::getenv(name); value && *value) return value;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + underHome;
}

}  // namespace

std::optional<DesktopEntry> DesktopEntries::parse(const std::string& id, const std::string& text) {
  DesktopEntry entry;
  entry.id = validUtf8(id);
  std::istringstream lines(text);
  std::string line;
  bool inEntry = false;
  bool application = false;
  bool hidden = false;
  while (std::getline(lines, line)) {
    // Files with CRLF line ends are read like LF files.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      // Only the main group describes the application; actions come in groups of their own.
      inEntry = trimmed(line) == "[Desktop Entry]";
      continue;
    }
    std::size_t equals = line.find('=');
    // Keys before any group, in other groups, or on lines without '=' are ignored; a repeated key
    // keeps its last value.
    if (!inEntry || equals == std::string::npos) continue;
    std::string key = trimmed(std::string_view(line).substr(0, equals));
    std::string value = trimmed(std::string_view(line).substr(equals + 1));
    if (key == "Type") {
      application = value == "Application";
    } else if (key == "Name") {
      entry.name = unescaped(value);
    } else if (key.size() > 6 && key.compare(0, 5, "Name[") == 0 && key.back() == ']') {
      entry.localizedNames[key.substr(5, key.size() - 6)] = unescaped(value);
    } else if (key == "Exec") {
      entry.exec = unescaped(value);
      entry.program = programOf(entry.exec);
    } else if (key == "StartupWMClass") {
      entry.startupWMClass = unescaped(value);
    } else if (key == "MimeType") {
      // MimeType is split as written, without unescaping.
      entry.mimeTypes = splitList(value, ';');
    } else if (key == "NoDisplay") {
      // Only the exact value "true" counts; anything else, including "True", is false.
      entry.noDisplay = value == "true";
    } else if (key == "Hidden") {
      hidden = value == "true";
    }
  }
  // Only Type=Application entries with a Name that are not Hidden are kept; NoDisplay entries are
  // kept and only lose ties in forProcess.
  if (!application || hidden || entry.name.empty()) return std::nullopt;
  return entry;
}

DesktopEntries DesktopEntries::readFrom(const std::vector<std::string>& dataDirs) {
  DesktopEntries entries;
  std::set<std::string> seen;  // an id found once is decided, even when its entry is hidden
  for (const auto& dir : dataDirs) {
    std::vector<std::pair<std::string, std::string>> files;
    collect(dir + "/applications", "", 2, files);
    for (const auto& [id, path] : files) {
      // dataDirs are in priority order with the user's folder first, so an id in an earlier folder
      // shadows the same id in any later one, even when the earlier entry was rejected.
      if (!seen.insert(id).second) continue;
      if (auto entry = parse(id, readFile(path))) {
        entry->file = path;
        entries.entries_.push_back(std::move(*entry));
      }
    }
    // Defaults shipped in each data folder are appended in folder order into schemeDefaults_.
    readDefaults(dir + "/applications/mimeapps.list", entries.schemeDefaults_);
  }
  // byId relies on this order for its binary search.
  std::sort(entries.entries_.begin(), entries.entries_.end(),
            [](const DesktopEntry& a, const DesktopEntry& b) { return a.id < b.id; });
  return entries;
}

DesktopEntries DesktopEntries::read() {
  // XDG_DATA_HOME comes first so the user's own entries win over the system's.
  std::vector<std::string> dataDirs{userFolder("XDG_DATA_HOME", "/.local/share")};
  for (auto& dir : environmentList("XDG_DATA_DIRS", {"/usr/local/share", "/usr/share"})) dataDirs.push_back(dir);
  DesktopEntries entries = readFrom(dataDirs);
  // The user's and the system's choices come before the defaults shipped with the data.
  Defaults defaults;
  readDefaults(userFolder("XDG_CONFIG_HOME", "/.config") + "/mimeapps.list", defaults);
  for (auto& dir : environmentList("XDG_CONFIG_DIRS", {"/etc/xdg"})) readDefaults(dir + "/mimeapps.list", defaults);
  // The data folders' defaults are appended after the config folders' choices, so forScheme tries
  // the configured ids first.
  for (auto& [type, ids] : entries.schemeDefaults_) {
    auto& chosen = defaults[type];
    chosen.insert(chosen.end(), ids.begin(), ids.end());
  }
  entries.schemeDefaults_ = std::move(defaults);
  return entries;
}

// Needs entries_ sorted by id, as readFrom leaves it.
const DesktopEntry* DesktopEntries::byId(const std::string& id) const {
  auto found = std::lower_bound(entries_.begin(), entries_.end(), id,
                                [](const DesktopEntry& entry, const std::string& wanted) { return entry.id < wanted; });
  return found != entries_.end() && found->id == id ? &*found : nullptr;
}

std::vector<std::string> DesktopEntries::bundleNames() const {
  std::vector<std::string> names;
  for (const auto& entry : entries_) names.push_back(entry.id + std::string(kAppSuffix));
  return names;
}

// kApplicationsFolder plus "/org.foo.app" looks up the id "org.foo"; a name with a '/' in it is
// not an id, and any other path is compared with each entry's file path.
const DesktopEntry* DesktopEntries::byBundlePath(const std::string& path) const {
  const std::string folder = std::string(kApplicationsFolder) + "/";
  if (path.size() > folder.size() + kAppSuffix.size() && path.compare(0, folder.size(), folder) == 0 &&
      path.compare(path.size() - kAppSuffix.size(), kAppSuffix.size(), kAppSuffix) == 0) {
    std::string id = path.substr(folder.size(), path.size() - folder.size() - kAppSuffix.size());
    if (id.find('/') == std::string::npos) return byId(id);
  }
  for (const auto& entry : entries_) {
    if (entry.file == path) return &entry;
  }
  return nullptr;
}

const DesktopEntry* DesktopEntries::forProcess(const std::string& wmClass, const std::string& wmInstance,
                                               const std::string& executable) const {
  // With no slash rfind gives npos, and npos + 1 wraps to 0, so the whole string is the program.
  std::string program = executable.substr(executable.rfind('/') + 1);
  // The strongest evidence first: the class the entry says its windows carry, then the id that a
  // toolkit derives the class from (whole, or its last dotted part: "org.xfce.mousepad" for
  // "mousepad"), then the program Exec starts. Entries menus show win a tie.
  auto classMatch = [&](const DesktopEntry& e) {
    return sameIgnoringCase(e.startupWMClass, wmClass) || sameIgnoringCase(e.startupWMClass, wmInstance);
  };
  auto idMatch = [&](const DesktopEntry& e) {
    // An id without a dot gives npos + 1, that is 0, so last is the whole id.
    std::string_view last = std::string_view(e.id).substr(e.id.rfind('.') + 1);
    for (const std::string* name : {&wmClass, &wmInstance}) {
      if (sameIgnoringCase(e.id, *name) || sameIgnoringCase(last, *name)) return true;
    }
    return false;
  };
  auto programMatch = [&](const DesktopEntry& e) { return !program.empty() && e.program == program; };
  // The tests run in order and the first one that matches any entry decides; a later, weaker test
  // is tried only when no entry passed the earlier ones.
  for (const auto& test : {std::function<bool(const DesktopEntry&)>(classMatch), {idMatch}, {programMatch}}) {
    const DesktopEntry* found = nullptr;
    for (const auto& entry : entries_) {
      if (!test(entry)) continue;
      // Entries are walked in id order; the first match stays unless it is hidden from menus and a
      // later match is not.
      if (!found || (found->noDisplay && !entry.noDisplay)) found = &entry;
    }
    if (found) return found;
  }
  return nullptr;
}

const DesktopEntry* DesktopEntries::forScheme(const std::string& scheme) const {
  // The scheme is lowercased, so "HTTPS" looks for "x-scheme-handler/https"; listed ids with no
  // entry are skipped, then the first entry by id that declares the type is used.
  const std::string type = "x-scheme-handler/" + asciiLower(scheme);
  if (auto chosen = schemeDefaults_.find(type); chosen != schemeDefaults_.end()) {
    for (const auto& id : chosen->second) {
      if (const DesktopEntry* entry = byId(id)) return entry;
    }
  }
  for (const auto& entry : entries_) {
    if (std::find(entry.mimeTypes.begin(), entry.mimeTypes.end(), type) != entry.mimeTypes.end()) return &entry;
  }
  return nullptr;
}

// The inverse of byBundlePath's first case: id "org.foo" gives kApplicationsFolder plus
// "/org.foo.app".
std::string DesktopEntries::bundlePath(const DesktopEntry& entry) {
  return std::string(kApplicationsFolder) + "/" + entry.id + std::string(kAppSuffix);
}

// CFBundleExecutable is set only when Exec named a program; the locales come from the Name[...]
// keys.
Bundle DesktopEntries::bundle(const DesktopEntry& entry) {
  Bundle bundle;
  bundle.path = bundlePath(entry);
  bundle.bundleIdentifier = entry.id;
  bundle.infoDictionary.emplace("CFBundleIdentifier", Value::string(entry.id));
  bundle.infoDictionary.emplace("CFBundleName", Value::string(entry.name));
  bundle.infoDictionary.emplace("CFBundleDisplayName", Value::string(entry.name));
  if (!entry.program.empty()) bundle.infoDictionary.emplace("CFBundleExecutable", Value::string(entry.program));
  for (const auto& [locale, name] : entry.localizedNames) bundle.localizations.push_back(locale);
  return bundle;
}

}  // namespace orvel::linux_desktop
