// The general pasteboard.
//
// Contract: any thread; never waits for another application (lazily provided data is not
// requested). Items read are copies owned by the caller. Writers clear first and then write; the
// clear bumps the change count, which is how a caller tells whether someone else took the
// pasteboard in between.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace orvel {

struct PasteboardItem {
  std::vector<std::pair<std::string, std::string>> typedData;  // type → bytes
};

class Pasteboard {
 public:
  virtual std::vector<PasteboardItem> pasteboardItems() = 0;
  virtual long pasteboardChangeCount() = 0;
  // Empties the pasteboard; returns the new change count.
  virtual long pasteboardClear() = 0;
  // Both add to what is there (after a clear: replace it).
  virtual bool pasteboardWriteString(const std::string& text) = 0;
  virtual bool pasteboardWriteItems(const std::vector<PasteboardItem>& items) = 0;

 protected:
  // The installed platform owns its facilities; nobody deletes one through this interface.
  virtual ~Pasteboard() = default;
};

// The installed backend's general pasteboard.
Pasteboard& pasteboard();

}  // namespace orvel
