#include "ax/walk.h"

#include <algorithm>
#include <cstdio>

#include "ax/readers.h"
#include "ax/walk_row_label.h"
#include "job/job.h"
#include "platform/accessibility.h"
#include "platform/ax_names.h"
#include "platform/clocks.h"
#include "platform/fnv1a.h"

namespace orvel {
namespace {

// The element's 15 values into the buffer of its depth; null when they cannot be read.
const std::vector<Value>* readElement(const ElementRef& element, std::int32_t depth, NodeWalk& walk) {
  std::vector<Value>& values = walk.reads[static_cast<std::size_t>(depth)];  // sized by newNodeWalk
  const auto& attributes = walkAttributes();
  bool read = accessibility().axCopyMultipleAttributeValues(element, attributes, values) == kAXErrorSuccess &&
              values.size() == attributes.size();
  return read ? &values : nullptr;
}

}  // namespace

const std::vector<std::string>& walkAttributes() {
  static const std::vector<std::string> attributes{
      kAXRoleAttribute,          kAXSubroleAttribute,  kAXTitleAttribute,   kAXValueAttribute,
      kAXDescriptionAttribute,   kAXPlaceholderValueAttribute, kAXChildrenAttribute, kAXPositionAttribute,
      kAXSizeAttribute,          kAXFocusedAttribute,  kAXSelectedAttribute, kAXEnabledAttribute,
      kAXURLAttribute,           kAXContentsAttribute, kAXVisibleChildrenAttribute};
  return attributes;
}

void newNodeWalk(NodeWalk& walk, const WalkLimits& limits, pid_t pid, std::uint32_t windowNumber, double scale,
                 const Rect& windowFrame) {
  walk = NodeWalk{};
  walk.windowFrame = windowFrame;
  walk.scale = scale;
  walk.maxElements = limits.maxElements;
  walk.maxNodes = limits.maxNodes;
  // Room for every record the walk may read (up to the default limit): growing the vectors moved
  // every record read so far, and rehashing the visited set touched every entry again. Pages of
  // room a small window leaves unused are never touched.
  const auto room = static_cast<std::size_t>(std::min(walk.maxNodes, kWalkDefaultMaxNodes));
  walk.nodes.reserve(room);
  walk.labels.reserve(room);
  walk.seen.reserve(room);
  walk.reads.resize(kWalkMaxDepth + 1);
  // The monotonic clock: setting the wall clock neither cuts a walk short nor lengthens it.
  walk.deadline = clocks().mediaTime() + limits.maxSeconds;
  char seed[32];
  int length = std::snprintf(seed, sizeof seed, "%d/%u", static_cast<int>(pid), windowNumber);
  walk.walkHash = fnv1a(kFnvOffsetBasis, std::string_view(seed, static_cast<std::size_t>(length)));
}

bool walkStops(NodeWalk& walk) {
  if (walk.cut || walk.interrupted) return true;
  const double now = clocks().mediaTime();
  if (auto reason = jobInterrupt(now)) {
    walk.interrupted = std::move(reason);
    return true;
  }
  if (walk.seen.size() >= static_cast<std::size_t>(walk.maxNodes)) {
    walk.cut = "nodes";
  } else if (walk.elements.size() >= static_cast<std::size_t>(walk.maxElements)) {
    walk.cut = "elements";
  } else if (walk.chars >= kWalkMaxChars) {
    walk.cut = "chars";
  } else if (now > walk.deadline) {
    walk.cut = "seconds";
  }
  return walk.cut.has_value();
}

void walkNodes(const ElementRef& element, std::int32_t depth, NodeWalk& walk) {
  if (depth > kWalkMaxDepth || walk.seen.contains(element) || walkStops(walk)) return;
  walk.seen.insert(element);
  const std::vector<Value>* values = readElement(element, depth, walk);
  if (!values) return;

  std::size_t recordIndex = walk.nodes.size();
  std::size_t elementCount = walk.elements.size();
  const ValueList* direct = addNode(element, depth, *values, walk);
  const ValueList* contents = direct ? (*values)[13].asList() : nullptr;
  const ValueList* visible = direct ? (*values)[14].asList() : nullptr;

  const std::string* outerRole = walk.parentRole;
  walk.parentRole = (*values)[0].asString();
  bool toolbar = walk.parentRole && *walk.parentRole == kAXToolbarRole;
  if (toolbar) ++walk.toolbarDepth;
  for (const ValueList* children : {direct, contents, visible}) {
    if (!children) continue;
    for (const Value& child : *children) {
      if (walk.cut || walk.interrupted) break;
      if (const ElementRef* ref = child.asElement()) walkNodes(*ref, depth + 1, walk);
    }
  }
  if (toolbar) --walk.toolbarDepth;
  walk.parentRole = outerRole;

  if (walk.elements.size() > elementCount && walk.nodes[recordIndex].role == kAXRowRole) {
    labelWalkedRow(walk, recordIndex, elementCount);
  }
}

void addShallow(const ElementRef& element, std::int32_t depth, NodeWalk& walk) {
  if (walk.seen.contains(element) || walkStops(walk)) return;
  walk.seen.insert(element);
  if (const std::vector<Value>* values = readElement(element, depth, walk)) addNode(element, depth, *values, walk);
}

void walkMenus(const ElementRef& app, NodeWalk& walk) {
  if (walk.cut || walk.interrupted) return;  // a stopped walk reads nothing more
  if (ElementRef menuBar = axElementAttribute(app, kAXMenuBarAttribute)) {
    addShallow(menuBar, 0, walk);
    for (const Value& child : childrenOf(menuBar)) {
      if (walk.cut || walk.interrupted) return;
      const ElementRef* item = child.asElement();
      if (!item) continue;
      Value selected;
      bool open = accessibility().axCopyAttributeValue(*item, kAXSelectedAttribute, selected) == kAXErrorSuccess &&
                  selected.truthy();
      if (open) {
        walkNodes(*item, 1, walk);
      } else {
        addShallow(*item, 1, walk);
      }
    }
  }
  // Menus open outside any window, such as context menus.
  for (const Value& child : childrenOf(app)) {
    if (walk.cut || walk.interrupted) return;
    const ElementRef* menu = child.asElement();
    if (menu && axRole(*menu) == kAXMenuRole) walkNodes(*menu, 0, walk);
  }
}

}  // namespace orvel
