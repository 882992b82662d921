// One application's accessible objects as the helper last read them, filled in bulk and kept true
// with the bus's events.
//
// What is trusted for how long:
// - The bulk facts (role, name, description, states, interfaces, parent), the children lists and
//   the actions stay until an event says they changed: AT-SPI applications always announce new and
//   removed objects, children, names, descriptions, roles and states. An application without the
//   cache interface (Chromium) does not announce every change, so its facts and children lists
//   are details there (read again after kDetailSeconds).
// - Extents, texts, values, the document's address and attributes are details: an event clears
//   them at once (bounds, text, value changes), and they are read again after kDetailSeconds
//   whatever happened, because some changes come without any event (scrolling moves every element
//   of a view; a window moved moves everything in it).
//
// Planning a read walks what is known and lists what must be fetched; the fetch runs outside this
// object's lock and its results are applied afterwards (atspi_fetch.h). An event that touches an
// object while a fetch of it is in flight wins: the fetched detail is used by the read that
// asked for it but counts as stale for the next one.
//
// Contract:
// - Threads: any thread. cacheLock_ guards every member; it is held only for work in memory,
//   never while waiting for an application, so the event thread is never held up by a read.
// - Coordinates: extents are screen pixels (root-window coordinates).
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/linux/atspi_record.h"

namespace orvel::linux_desktop {

inline constexpr double kDetailSeconds = 0.5;
inline constexpr const char* kRootPath = "/org/a11y/atspi/accessible/root";
inline constexpr const char* kNullPath = "/org/a11y/atspi/null";

// One object as the cache interface gives it (GetItems, AddAccessible).
struct CacheItem {
  std::string path;
  std::string parent;  // empty: none on this bus
  std::int32_t indexInParent = -1;
  std::int32_t childCount = -1;
  std::uint32_t interfaces = 0;
  std::string name;
  std::uint32_t role = 0;
  std::string description;
  StateSet states = 0;
};

// What to fetch for one object.
struct FetchNeed {
  std::string path;
  std::uint32_t fields = 0;
  std::uint64_t changes = 0;  // the record's change count when planned
  std::size_t actionCount = 0;  // for kFieldActionNames: how many actions to name
};

// What one fetch brought back for one object (atspi_fetch.h fills it).
struct Fetched {
  std::string path;
  std::uint64_t changes = 0;   // the record's change count when planned
  bool gone = false;           // the application says the object does not exist
  std::uint32_t answered = 0;  // the fields whose calls were all answered (a value or a definite "none")
  std::optional<std::uint32_t> role;
  std::optional<StateSet> states;
  std::optional<std::string> name, description;
  std::optional<std::uint32_t> interfaces;
  std::optional<std::string> parent;
  std::optional<std::vector<std::string>> children;
  std::optional<Frame32> extents;
  std::optional<std::vector<std::string>> actions;
  std::optional<std::vector<std::string>> actionNames;  // one per action, by index
  std::optional<std::string> text;
  std::optional<double> current, minimum, maximum;
  std::optional<std::string> document;
  std::optional<std::string> placeholder;
};

// How far a read reaches: the object alone, its children too (deciding which are drawn), or its
// whole drawn subtree (what a walk of it will read).
enum class Reach { Element, Children, Subtree };

// What an event says changed.
enum class Change { Children, Name, Description, Role, Parent, Bounds, Text, Value, Document, Any };

class AppCache {
 public:
  bool itemsLoaded();
  void loadItems(std::vector<CacheItem> items);
  // The application has no cache interface: its children lists are not trusted for long.
  void loadWithoutItems();

  // Events.
  void addItem(CacheItem item);
  void removeObject(const std::string& path);
  void changed(const std::string& path, Change change);
  void stateChanged(const std::string& path, int state, bool on);
  void nameChanged(const std::string& path, const std::string& name);
  void descriptionChanged(const std::string& path, const std::string& description);

  // Stores what a fetch planned at `plannedAt` brought back.
  void apply(std::vector<Fetched>& fetched, double plannedAt);

  // What must be fetched before a read of `fields` of `path` (and, by `reach`, of what is below it)
  // can be answered. At most `limit` objects are planned.
  std::vector<FetchNeed> plan(const std::string& path, std::uint32_t fields, Reach reach, double now,
                              std::size_t limit);

  // The records, and the parent links of the bulk facts.
  struct Contents {
    std::unordered_map<std::string, Record> records;
    std::unordered_map<std::string, std::vector<std::string>> linkedChildren;  // parent -> children
    std::unordered_set<std::string> gone;  // objects the application said no longer exist

    const Record* find(const std::string& path) const;
    // The children of a record to read through: the application's list when known, else the
    // bulk facts' parent links in index order.
    std::vector<std::string> childrenOf(const std::string& path, const Record& record) const;
    // The children that are drawn (atspi_tables.h isDrawn), in order. A child whose facts are not
    // known is left out.
    std::vector<std::string> drawnChildren(const std::string& path, const Record& record) const;
  };

  // Runs `f` with the contents under the lock. `f` must not block.
  template <typename F>
  auto with(F&& f) {
    std::lock_guard<std::mutex> lock(cacheLock_);
    return f(contents_);
  }

  // The fields a record can have at all (a label has no value, a button no text).
  static std::uint32_t applicableFields(const Record& record);

 private:
  void link(const std::string& parent, const std::string& child);
  void unlink(const std::string& parent, const std::string& child);
  void store(CacheItem item);
  std::uint32_t staleFields(const Record& record, std::uint32_t fields, double now) const;

  std::mutex cacheLock_;  // guards everything below
  Contents contents_;
  bool itemsLoaded_ = false;
  bool announcesObjects_ = true;  // the application has the cache interface and its signals
};

}  // namespace orvel::linux_desktop
