// Reading one element into the walk: its record, its number, the address it shows, its label pair,
// the characters it adds and its share of the fingerprint.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "ax/readers.h"
#include "ax/walk.h"
#include "platform/accessibility.h"
#include "platform/ax_names.h"
#include "platform/fnv1a.h"
#include "platform/site_address.h"

namespace orvel {
namespace {

enum Slot : std::size_t {
  kRole,
  kSubrole,
  kTitle,
  kValue,
  kDescription,
  kPlaceholder,
  kChildren,
  kPosition,
  kSize,
  kFocused,
  kSelected,
  kEnabled,
  kUrl,
};

bool nonEmpty(const std::optional<std::string>& text) { return text && !text->empty(); }

// The element's centre in screenshot pixels relative to the window's top-left corner; none when
// position or size cannot be read or the centre lies outside the window (its edges count as inside).
std::optional<WalkPoint> pointOf(const Value& position, const Value& size, const NodeWalk& walk) {
  const Point* p = position.asPoint();
  const Size* s = size.asSize();
  if (!p || !s) return std::nullopt;
  double x = p->x + s->width * 0.5 - walk.windowFrame.x;
  double y = p->y + s->height * 0.5 - walk.windowFrame.y;
  if (!(x >= 0 && y >= 0 && x <= walk.windowFrame.width && y <= walk.windowFrame.height)) return std::nullopt;
  double px = x * walk.scale;
  double py = y * walk.scale;
  // Values an application made up (infinite sizes, NaN) give no point rather than a wrapped one.
  constexpr double kLimit = 9.0e15;
  if (!(std::fabs(px) < kLimit && std::fabs(py) < kLimit)) return std::nullopt;
  return WalkPoint{std::llround(px), std::llround(py)};  // halves go away from zero
}

// Compared as views: the lengths settle most names before any byte is compared.
bool hasNoActions(std::string_view role) {
  return role == kAXStaticTextRole || role == kAXWindowRole || role == kAXScrollBarRole ||
         role == "AXValueIndicator";
}

bool isNumbered(const ElementRef& element, const std::string& role, bool textRole,
                const std::vector<std::string>& actions, const NodeWalk& walk) {
  if (textRole) {
    if (walk.parentRole && (*walk.parentRole == kAXRowRole || *walk.parentRole == kAXCellRole)) return false;
    if (std::find(actions.begin(), actions.end(), "AXPress") != actions.end()) return true;
    bool settable = false;
    return accessibility().axIsAttributeSettable(element, kAXValueAttribute, settable) == kAXErrorSuccess &&
           settable;
  }
  if (interactiveRoles().count(role)) return true;
  return std::any_of(actions.begin(), actions.end(),
                     [](const std::string& action) { return !passiveActions().count(action); });
}

void noteAddresses(const std::string& role, bool textRole, const std::optional<std::string>& value, const Value& urlSlot,
                   NodeWalk& walk) {
  if (walk.toolbarDepth > 0 && textRole) {
    std::optional<std::string> address = addressURL(value);
    if (isOrvelSite(address)) walk.onOwnSite = true;
    if (address && !walk.url) walk.url = address;
  }
  if (role == kAXWebAreaRole) {
    walk.sawWebArea = true;
    if (const std::string* page = urlSlot.asUrl()) {
      if (isOrvelSite(*page)) walk.onOwnSite = true;
      if (!walk.url && (page->rfind("http://", 0) == 0 || page->rfind("https://", 0) == 0)) walk.url = *page;
    }
  }
}

// Folds the key "depth|role|title|value|x,y" (absent parts empty) and then the byte 0x1f. FNV-1a
// runs byte by byte, so folding the parts in turn equals folding the joined key, without building it.
void foldFingerprint(const ElementRecord& record, const std::optional<std::string>& title,
                     const std::optional<std::string>& value, NodeWalk& walk) {
  auto number = [](std::int64_t n, char* buffer, std::size_t size) {
    return std::string_view(buffer, static_cast<std::size_t>(std::to_chars(buffer, buffer + size, n).ptr - buffer));
  };
  char digits[24];
  std::uint64_t hash = fnv1a(walk.walkHash, number(record.depth, digits, sizeof digits));
  hash = fnv1a(fnv1a(hash, "|"), record.role);
  hash = fnv1a(hash, "|");
  if (title) hash = fnv1a(hash, *title);
  hash = fnv1a(hash, "|");
  if (value) hash = fnv1a(hash, *value);
  hash = fnv1a(hash, "|");
  if (record.at) {
    hash = fnv1a(hash, number(record.at->x, digits, sizeof digits));
    hash = fnv1a(hash, ",");
    hash = fnv1a(hash, number(record.at->y, digits, sizeof digits));
  }
  walk.walkHash = fnv1a(hash, "\x1f");
}

}  // namespace

const ValueList* addNode(const ElementRef& element, std::int32_t depth, const std::vector<Value>& values, NodeWalk& walk) {
  ElementRecord record;
  record.depth = depth;
  record.role = axString(values[kRole]).value_or("AXUnknown");
  record.subrole = axString(values[kSubrole]);
  const bool secure = isSecure(record.role, record.subrole);
  const bool textRole = textRoles().count(record.role) > 0;

  std::optional<std::string> title, value, description, placeholder;
  if (!secure) {
    title = textOf(values[kTitle]);
    value = textOf(values[kValue]);
    description = textOf(values[kDescription]);
    placeholder = textOf(values[kPlaceholder]);
  }
  const bool describedItself = nonEmpty(description);
  const std::optional<std::string>& shown = describedItself ? description : placeholder;

  record.focused = values[kFocused].isNumber() && values[kFocused].truthy();
  record.selected = values[kSelected].isNumber() && values[kSelected].truthy();
  record.disabled = values[kEnabled].isNumber() && !values[kEnabled].truthy();
  if (record.role != kAXWindowRole) record.at = pointOf(values[kPosition], values[kSize], walk);

  // Fetched even for a secure element: they decide its number, though they are never shown.
  std::vector<std::string> actions;
  if (!hasNoActions(record.role)) {
    if (accessibility().axCopyActionNames(element, actions) != kAXErrorSuccess) actions.clear();
  }

  if (isNumbered(element, record.role, textRole, actions, walk)) {
    walk.elements.push_back(element);
    walk.roles.push_back(record.role);
    walk.names.push_back(secure ? std::string() : identityName(title, description, placeholder));
    walk.descs.push_back(describedItself ? cutUtf16(*description, kWalkNameLimit) : std::string());
    record.n = static_cast<std::int32_t>(walk.elements.size());
  }
  if (!secure) record.actions = std::move(actions);

  noteAddresses(record.role, textRole, value, values[kUrl], walk);

  // The row label is read back from the record (its name, else the value of a text), not copied.
  LabelSource label;
  if (nonEmpty(title)) {
    label.label = LabelSource::Label::Name;
  } else if (value && (textRole || record.role == kAXStaticTextRole)) {
    label.label = LabelSource::Label::Value;
  }
  label.description = describedItself;
  walk.labels.push_back(label);

  for (const std::optional<std::string>* text : {&std::as_const(title), &std::as_const(value), &shown}) {
    if (*text) walk.chars += utf16Length(**text);
  }
  foldFingerprint(record, title, value, walk);

  // The texts move into the record last: everything above still reads them.
  if (nonEmpty(title)) record.name = std::move(title);
  if (nonEmpty(shown)) record.desc = std::move(describedItself ? description : placeholder);
  record.value = std::move(value);
  walk.nodes.push_back(std::move(record));

  return secure ? nullptr : values[kChildren].asList();
}

LabelPair labelOf(const NodeWalk& walk, std::size_t index) {
  const ElementRecord& record = walk.nodes[index];
  const LabelSource& source = walk.labels[index];
  std::string_view label;
  if (source.label == LabelSource::Label::Name && record.name) label = *record.name;
  if (source.label == LabelSource::Label::Value && record.value) label = *record.value;
  return {label, source.description && record.desc ? std::string_view(*record.desc) : std::string_view()};
}

}  // namespace orvel
