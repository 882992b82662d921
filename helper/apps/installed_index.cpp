/*
 * Builds a lookup of installed applications from the standard application folders.
 * buildInstalledIndex lists each folder and one level of its subfolders, and hands every ".app"
 * bundle to indexApp, which records the bundle's names and identifier. installedIndex returns the
 * index held by the process state, so within one process state an application installed after the
 * index was built is not in it.
 */
#include "apps/app_refs.h"
#include "apps/apps_command.h"
#include "apps/names.h"
#include "platform/process_state.h"
#include "platform/processes.h"
#include "platform/workspace.h"

namespace orvel {

void indexApp(const std::string& bundlePath, InstalledIndex& index) {
  auto bundle = workspace().bundleAt(bundlePath);
  // A bundle without a non-empty identifier is skipped entirely, so it appears in neither the name
  // map nor the list.
  if (!bundle || !bundle->bundleIdentifier || bundle->bundleIdentifier->empty()) return;
  const std::string& id = *bundle->bundleIdentifier;
  NameList names = bundleNames(bundle, std::nullopt);
  for (const auto& name : names) index.byName.try_emplace(lowerCase(name), id);  // the first bundle keeps a name
  // The lowercased identifier always maps to its own bundle, overwriting any name from an earlier
  // bundle that happened to equal it.
  index.byName[lowerCase(id)] = id;
  // The list shows the first name, or the identifier when bundleNames gave none.
  index.list.push_back({names.empty() ? id : names.front(), id});
}

InstalledIndex buildInstalledIndex() {
  InstalledIndex index;
  std::string home = processes().homeDirectory();
  const std::string folders[] = {"/Applications", "/System/Applications", home + "/Applications",
                                 "/System/Library/CoreServices"};
  for (const auto& folder : folders) {
    auto entries = processes().listDirectory(folder);
    // A folder that cannot be listed, such as a home Applications folder that does not exist, is
    // passed over.
    if (!entries) continue;
    // Compares the last 12 characters with "CoreServices"; only "/System/Library/CoreServices"
    // matches, and its non-app entries are not opened as subfolders.
    bool coreServices = folder.size() >= 12 && folder.compare(folder.size() - 12, 12, "CoreServices") == 0;
    for (const auto& entry : *entries) {
      std::string path = folder + "/" + entry;
      if (pathExtension(entry) == "app") {
        indexApp(path, index);
        continue;
      }
      if (coreServices) continue;
      // One level of subfolders, such as /Applications/Utilities.
      auto inner = processes().listDirectory(path);
      if (!inner) continue;
      for (const auto& name : *inner) {
        if (pathExtension(name) == "app") indexApp(path + "/" + name, index);
      }
    }
  }
  return index;
}

namespace {
// Built once per process state (platform/process_state.h), then only read.
struct InstalledIndexPart {
  InstalledIndex index = buildInstalledIndex();
};
}  // namespace

const InstalledIndex& installedIndex() { return processState().part<InstalledIndexPart>().index; }

}  // namespace orvel
