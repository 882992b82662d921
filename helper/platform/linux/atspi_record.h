// What the cache knows about one accessible object of one application: the facts the bus's
// cache interface gives in bulk (role, name, description, states, interfaces, parent, child
// count), its children in the application's order, and the details read with one call each
// (extents, actions, text, value, the document's address, attributes).
//
// Contract: plain data, guarded by the lock of the cache that holds it (atspi_cache.h).
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/atspi_tables.h"

namespace orvel::linux_desktop {

// The interfaces an object implements, as bits.
enum Interface : std::uint32_t {
  kIfAction = 1u << 0,
  kIfComponent = 1u << 1,
  kIfDocument = 1u << 2,
  kIfEditableText = 1u << 3,
  kIfText = 1u << 4,
  kIfValue = 1u << 5,
  kIfHypertext = 1u << 6,
  kIfSelection = 1u << 7,
  kIfTable = 1u << 8,
};
std::uint32_t interfaceBit(const char* name);

// The facts a read needs, as bits: what the cache fetches when they are missing or stale.
enum Field : std::uint32_t {
  kFieldBasic = 1u << 0,      // role, name, description, states, interfaces, parent
  kFieldChildren = 1u << 1,   // the children in the application's order
  kFieldExtents = 1u << 2,    // the frame in screen coordinates
  kFieldActions = 1u << 3,
  kFieldText = 1u << 4,       // the whole text of a text element
  kFieldValue = 1u << 5,      // a range's current, minimum and maximum value
  kFieldDocument = 1u << 6,   // a web document's address
  kFieldAttributes = 1u << 7, // the object's attributes (a field's placeholder)
  kFieldActionNames = 1u << 8,  // the actions' names one by one, where the list left them out
};

// A detail read at `at` (the monotonic clock, seconds): its value, or none when the application
// had none to give. Never read, or made stale by an event: `at` is minus infinity.
template <typename T>
struct Detail {
  std::optional<T> value;
  double at = -std::numeric_limits<double>::infinity();
};

struct Frame32 {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
};

struct RangeValue {
  double current = 0, minimum = 0, maximum = 0;
};

struct Record {
  bool haveBasic = false;
  double basicAt = 0;      // when the bulk facts were read (see AppCache)
  std::uint32_t role = 0;  // AtspiRole
  std::string name;
  std::string description;
  StateSet states = 0;
  std::uint32_t interfaces = 0;
  std::int32_t childCount = -1;  // -1: the application does not say (managed descendants, GTK menus)
  std::int32_t indexInParent = -1;
  std::string parent;            // the parent's path on the same bus; empty when it has none here

  std::optional<std::vector<std::string>> children;  // paths, in the application's order
  double childrenAt = 0;                             // when they were read (see AppCache)
  Detail<Frame32> extents;
  std::optional<std::vector<std::string>> actions;   // the application's own names
  Detail<std::string> text;
  Detail<RangeValue> value;
  Detail<std::string> document;                      // "" when the document has no address
  Detail<std::string> placeholder;                   // "" when there is none
  std::uint64_t changes = 0;  // counts the events that touched it (a read in flight compares)
};

}  // namespace orvel::linux_desktop
