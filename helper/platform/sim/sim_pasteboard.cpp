// The simulated desktop's general pasteboard: items with their types and a change count.
#include "platform/sim/sim_platform.h"

namespace orvel::sim {

// Answers a copy of the items, taken under the desktop's lock, so the caller can keep it after the
// lock is given back.
std::vector<PasteboardItem> SimPlatform::pasteboardItems() {
  return withDesktop([](Desktop& d) { return d.pasteboard.items; });
}
long SimPlatform::pasteboardChangeCount() {
  return withDesktop([](Desktop& d) { return d.pasteboard.changeCount; });
}
// Empties the items and answers the change count after raising it by one: from 4 the call answers
// 5.
long SimPlatform::pasteboardClear() {
  return withDesktop([](Desktop& d) {
    d.pasteboard.items.clear();
    return ++d.pasteboard.changeCount;
  });
}
bool SimPlatform::pasteboardWriteString(const std::string& text) {
  return withDesktop([&](Desktop& d) {
    // Adds one item that holds the text under the plain-text type alone, after whatever items are
    // already there.
    d.pasteboard.items.push_back(PasteboardItem{{{"public.utf8-plain-text", text}}});
    return true;
  });
}
bool SimPlatform::pasteboardWriteItems(const std::vector<PasteboardItem>& items) {
  return withDesktop([&](Desktop& d) {
    // Appends the given items in their order after the existing ones; an empty list leaves the
    // pasteboard as it was.
    d.pasteboard.items.insert(d.pasteboard.items.end(), items.begin(), items.end());
    return true;
  });
}

}  // namespace orvel::sim
