#include "input/paste.h"

#include <chrono>

#include "input/key_combo.h"
#include "input/post_keys.h"
#include "job/exit_hold.h"
#include "platform/pasteboard.h"

namespace orvel {

namespace {
// Types whose data cannot be read are left out; an item with no readable type is not saved.
std::vector<PasteboardItem> savedItems() {
  std::vector<PasteboardItem> saved;
  for (PasteboardItem& item : pasteboard().pasteboardItems()) {
    if (!item.typedData.empty()) saved.push_back(std::move(item));
  }
  return saved;
}
}  // namespace

MenuPress pasteText(const InputTarget& target, const std::string& text, bool menuFirst) {
  // From here until the restore, the user's clipboard lives only in this function. Once the
  // process is ending, nothing would wait for the restore: the paste does not begin.
  ExitHold holdingTheClipboard;
  if (!holdingTheClipboard.held()) return kMenuInterrupted;
  std::vector<PasteboardItem> saved = savedItems();
  pasteboard().pasteboardClear();
  pasteboard().pasteboardWriteString(text);
  long ours = pasteboard().pasteboardChangeCount();

  MenuPress result = kMenuNotPressed;
  if (menuFirst && !exitPending()) result = pressMenuEquivalent(target.pid, "cmd+v");
  if (result == kMenuNotPressed && !exitPending()) {
    std::uint16_t keyCode = 0;
    std::uint64_t flags = 0;
    if (parseKeyCombo("cmd+v", keyCode, flags)) postKey(target, keyCode, flags);
  }
  exitAwarePause(std::chrono::milliseconds(300));

  if (pasteboard().pasteboardChangeCount() == ours) {
    pasteboard().pasteboardClear();
    if (!saved.empty()) pasteboard().pasteboardWriteItems(saved);
  }
  return result;
}

}  // namespace orvel
