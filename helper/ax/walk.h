// Walking one window (and afterwards its application's menus) into a flat, numbered list of
// element records: what a look shows the assistant and what its snapshot keeps to find element n
// again.
//
// Contract:
// - Threads: a NodeWalk belongs to the one thread that runs the command (the work queue in serve
//   mode); nothing here is shared. The role sets are built once, thread-safely, then only read.
// - Blocking: every element costs one multi-attribute read and at most one action-name read (plus
//   one settable check for some text fields), each bounded by the accessibility messaging
//   timeout. `walkStops` runs before every element, so a cancel or the job's deadline stops the
//   walk within one element read.
// - Ownership: the NodeWalk owns its records and the element references it numbered; the caller
//   owns the NodeWalk and discards it after reading it.
// - Coordinates: `windowFrame` is in global screen points (top-left origin, y downwards); "at"
//   is in screenshot pixels relative to the window's top-left corner (points times `scale`).
// - Failure: the walk never fails. A read that does not work leaves a member out or skips the
//   element; limits and interruptions are recorded in `cut` and `interrupted`.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ax/element_set.h"
#include "ax/walk_text.h"
#include "platform/value.h"

namespace orvel {

// Fixed limits of a walk. Text lengths are UTF-16 code units, as the platform counts them.
inline constexpr int kWalkMaxDepth = 120;                   // depths 0 to 120 are read
inline constexpr std::uint64_t kWalkMaxChars = 200000;      // text read before the walk stops
inline constexpr std::int32_t kWalkDefaultMaxElements = 600;
inline constexpr std::int32_t kWalkDefaultMaxNodes = 20000;
inline constexpr std::int32_t kWalkDefaultSeconds = 4;
inline constexpr int kRowLabelMaxExamined = 12;              // descendants a row label looks at

// The limits a walk takes from its caller, each above 0 (the caller reads them from its request,
// keeping these defaults for what the request leaves out).
struct WalkLimits {
  std::int32_t maxElements = kWalkDefaultMaxElements;  // numbered elements
  std::int32_t maxNodes = kWalkDefaultMaxNodes;        // elements read
  std::int32_t maxSeconds = kWalkDefaultSeconds;       // whole seconds from the start of the walk
  bool operator==(const WalkLimits&) const = default;
};

// An element's centre in screenshot pixels relative to the window's top-left corner.
struct WalkPoint {
  std::int64_t x = 0;
  std::int64_t y = 0;
  bool operator==(const WalkPoint&) const = default;
};

// One entry of "nodes". Optional members are written only when present; `actions` only when not
// empty; "focused"/"selected" only when true, "enabled" (as false) only when `disabled`; "n" only
// when the element is numbered (n > 0).
struct ElementRecord {
  std::int32_t depth = 0;               // "d": 0 for the window, the menu bar and application menus
  std::string role;                     // "role": never empty ("AXUnknown" when unreadable)
  std::optional<std::string> subrole;   // "sub"
  std::optional<std::string> name;      // "name": the title when not empty
  std::optional<std::string> value;     // "value": present even when empty
  std::optional<std::string> desc;      // "desc": description, else placeholder, when not empty
  bool focused = false;                 // "focused": true
  bool selected = false;                // "selected": true
  bool disabled = false;                // "enabled": false
  std::optional<WalkPoint> at;          // "at": [x, y]
  std::vector<std::string> actions;     // "actions"
  std::int32_t n = 0;                   // "n": 1-based number, 0 when not numbered
  bool operator==(const ElementRecord&) const = default;
};

// Where a record's row-label texts are found in the record itself, kept instead of copies of them:
// the label is its name or its value, the description its "desc" unless that is a placeholder.
struct LabelSource {
  enum class Label : std::uint8_t { None, Name, Value };
  Label label = Label::None;
  bool description = false;
};

// The label and description of one record, used only to name rows without a name of their own;
// empty where there is none. They point into the walk's records.
using LabelPair = std::pair<std::string_view, std::string_view>;

// The state of one walk: made by newNodeWalk (which every walk begins with), filled by walkNodes,
// walkMenus, addShallow and addNode, then read by the caller.
struct NodeWalk {
  Rect windowFrame;           // global screen points, as axFrame reads the window
  double scale = 1;           // screenshot pixels per point
  std::int32_t maxElements = kWalkDefaultMaxElements;
  std::int32_t maxNodes = kWalkDefaultMaxNodes;
  double deadline = 0;        // monotonic seconds (Clocks::mediaTime)

  std::vector<ElementRecord> nodes;  // everything read, in walk order
  std::vector<ElementRef> elements;  // numbered elements: element n is entry n - 1
  std::vector<std::string> roles;    // per numbered element
  std::vector<std::string> names;    // per numbered element: identity name or row label
  std::vector<std::string> descs;    // per numbered element: description cut to 200, or empty
  std::vector<LabelSource> labels;   // per record (same index as `nodes`)
  ElementSet seen;                   // every element read, by platform equality
  // One buffer of attribute values per depth (0 to 120, made by newNodeWalk), reused from element
  // to element: an element's values (its children list among them) stay put while its subtree is
  // walked one level further down.
  std::vector<std::vector<Value>> reads;

  std::optional<std::string> url;    // first page address seen
  bool onOwnSite = false;
  bool sawWebArea = false;
  std::int32_t toolbarDepth = 0;
  std::optional<std::string> cut;          // "nodes", "elements", "chars" or "seconds"
  std::optional<std::string> interrupted;  // "cancelled" or "timeout"
  std::uint64_t chars = 0;
  std::uint64_t walkHash = 0;              // 64-bit FNV-1a (platform/fnv1a.h)
  const std::string* parentRole = nullptr;  // role of the element whose children are being walked
};

// Starts a walk with the limits, deadline = now + their seconds, and the fingerprint seeded with
// the pid and the window number.
void newNodeWalk(NodeWalk& walk, const WalkLimits& limits, pid_t pid, std::uint32_t windowNumber, double scale,
                 const Rect& windowFrame);
// Walks the element and its subtree at `depth` (0 for a window), depth first.
void walkNodes(const ElementRef& element, std::int32_t depth, NodeWalk& walk);
// Reads the application's menu bar, its items (walking an item whose menu is open), and the
// menus the application shows outside its windows.
void walkMenus(const ElementRef& app, NodeWalk& walk);
// Reads one element without its children.
void addShallow(const ElementRef& element, std::int32_t depth, NodeWalk& walk);
// Reads one element into the state from its 15 values (kWalkAttributes order). Returns its
// "AXChildren" list (pointing into `values`), or null for a secure element or when that slot is
// not a list.
const ValueList* addNode(const ElementRef& element, std::int32_t depth, const std::vector<Value>& values, NodeWalk& walk);
// The row-label texts of record `index`.
LabelPair labelOf(const NodeWalk& walk, std::size_t index);
// True when the walk must stop; records why in `cut` or `interrupted` the first time.
bool walkStops(NodeWalk& walk);

// The 15 attributes read per element, in slot order.
const std::vector<std::string>& walkAttributes();

}  // namespace orvel
