/*
 * Wraps single accessibility attribute reads, turning every failure into an empty Value, an empty
 * ElementRef or nullopt. Variants taking an Unanswered record the process of an element whose read
 * returned kAXErrorCannotComplete, and from then on skip that process's elements without calling
 * it. The role, children, title, minimized, frame and value readers all build on attributeOf.
 */
#include "ax/readers.h"

#include "platform/accessibility.h"
#include "platform/ax_names.h"

namespace orvel {

bool Unanswered::skips(const ElementRef& element) const {
  pid_t pid = 0;
  // With no process recorded no pid lookup is made; an element whose pid cannot be read is never
  // skipped.
  return !pids_.empty() && element && accessibility().axGetPid(element, pid) == kAXErrorSuccess && pids_.count(pid);
}

void Unanswered::note(const ElementRef& element, AXError result) {
  pid_t pid = 0;
  // Only kAXErrorCannotComplete marks a process; other failures, such as an unsupported attribute,
  // leave it askable.
  if (result == kAXErrorCannotComplete && accessibility().axGetPid(element, pid) == kAXErrorSuccess) pids_.insert(pid);
}

namespace {
// The readers below with an optional memory of applications that did not answer.
Value attributeOf(const ElementRef& element, const std::string& attribute, Unanswered* unanswered) {
  Value value;
  // An empty element or a skipped process gives an empty Value without any call.
  if (!element || (unanswered && unanswered->skips(element))) return Value();
  AXError result = accessibility().axCopyAttributeValue(element, attribute, value);
  if (unanswered) unanswered->note(element, result);
  // On failure the result is empty even if the call filled `value`.
  return result == kAXErrorSuccess ? value : Value();
}

ElementRef elementAttributeOf(const ElementRef& element, const std::string& attribute, Unanswered* unanswered) {
  Value value = attributeOf(element, attribute, unanswered);
  // A value of any other kind, such as a string, gives an empty reference.
  const ElementRef* ref = value.asElement();
  return ref ? *ref : ElementRef();
}

// Needs both a position point and a size; size is not read when position fails, and `frame` is
// left untouched on false.
bool frameOf(const ElementRef& element, Rect& frame, Unanswered* unanswered) {
  Value position = attributeOf(element, "AXPosition", unanswered);
  const Point* p = position.asPoint();
  if (!p) return false;
  Value size = attributeOf(element, "AXSize", unanswered);
  const Size* s = size.asSize();
  if (!s) return false;
  frame = Rect{p->x, p->y, s->width, s->height};
  return true;
}
}  // namespace

Value axAttribute(const ElementRef& element, const std::string& attribute) {
  return attributeOf(element, attribute, nullptr);
}
Value axAttribute(const ElementRef& element, const std::string& attribute, Unanswered& unanswered) {
  return attributeOf(element, attribute, &unanswered);
}

ElementRef axElementAttribute(const ElementRef& element, const std::string& attribute) {
  return elementAttributeOf(element, attribute, nullptr);
}
ElementRef axElementAttribute(const ElementRef& element, const std::string& attribute, Unanswered& unanswered) {
  return elementAttributeOf(element, attribute, &unanswered);
}

std::optional<std::string> axString(const Value& value) {
  const std::string* s = value.asString();
  // An empty string counts as absent, so callers never receive "".
  if (!s || s->empty()) return std::nullopt;
  return *s;
}

bool axFrame(const ElementRef& element, Rect& frame) { return frameOf(element, frame, nullptr); }
bool axFrame(const ElementRef& element, Rect& frame, Unanswered& unanswered) {
  return frameOf(element, frame, &unanswered);
}

std::optional<std::string> axRole(const ElementRef& element) { return axString(axAttribute(element, kAXRoleAttribute)); }
std::optional<std::string> axRole(const ElementRef& element, Unanswered& unanswered) {
  return axString(axAttribute(element, kAXRoleAttribute, unanswered));
}

ValueList childrenOf(const ElementRef& element) {
  Value children = axAttribute(element, kAXChildrenAttribute);
  const ValueList* list = children.asList();
  // A missing or non-list children value gives an empty list.
  return list ? *list : ValueList{};
}

std::string windowTitleOf(const ElementRef& window) {
  // A window without a title, or with an empty one, gives "".
  return axString(axAttribute(window, kAXTitleAttribute)).value_or("");
}

std::string axWindowTitle(const ElementRef& window) { return windowTitleOf(window); }

bool axWindowMinimized(const ElementRef& window) {
  Value minimized = axAttribute(window, kAXMinimizedAttribute);
  // Only a Boolean true counts as minimized; a number or a failed read gives false.
  return minimized.kind() == Value::Kind::Boolean && minimized.truthy();
}

namespace {
Value valueRaw(const ElementRef& element, Unanswered* unanswered) {
  if (!element) return Value();
  Value value = attributeOf(element, kAXValueAttribute, unanswered);
  // Only strings and numbers are kept; any other kind becomes an empty Value.
  if (value.asString() || value.kind() == Value::Kind::Number) return value;
  return Value();
}

std::optional<std::string> valueText(const ElementRef& element, Unanswered* unanswered) {
  Value value = valueRaw(element, unanswered);
  if (const std::string* s = value.asString()) return *s;
  // Numbers become text through numberText; anything else gives nullopt.
  if (value.isNumber()) return numberText(value.asNumber());
  return std::nullopt;
}
}  // namespace

Value axValueRaw(const ElementRef& element) { return valueRaw(element, nullptr); }

std::optional<std::string> axValueText(const ElementRef& element) { return valueText(element, nullptr); }
std::optional<std::string> axValueText(const ElementRef& element, Unanswered& unanswered) {
  return valueText(element, &unanswered);
}

}  // namespace orvel
