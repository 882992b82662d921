#include "ax/readers.h"

#include "platform/accessibility.h"
#include "platform/ax_names.h"

namespace orvel {

Value axAttribute(const ElementRef& element, const std::string& attribute) {
  Value value;
  if (!element || accessibility().axCopyAttributeValue(element, attribute, value) != kAXErrorSuccess) return Value();
  return value;
}

ElementRef axElementAttribute(const ElementRef& element, const std::string& attribute) {
  Value value = axAttribute(element, attribute);
  const ElementRef* ref = value.asElement();
  return ref ? *ref : ElementRef();
}

std::optional<std::string> axString(const Value& value) {
  const std::string* s = value.asString();
  if (!s || s->empty()) return std::nullopt;
  return *s;
}

bool axFrame(const ElementRef& element, Rect& frame) {
  Value position = axAttribute(element, kAXPositionAttribute);
  const Point* p = position.asPoint();
  if (!p) return false;
  Value size = axAttribute(element, kAXSizeAttribute);
  const Size* s = size.asSize();
  if (!s) return false;
  frame = Rect{p->x, p->y, s->width, s->height};
  return true;
}

std::optional<std::string> axRole(const ElementRef& element) {
  return axString(axAttribute(element, kAXRoleAttribute));
}

ValueList childrenOf(const ElementRef& element) {
  Value children = axAttribute(element, kAXChildrenAttribute);
  const ValueList* list = children.asList();
  return list ? *list : ValueList{};
}

std::string windowTitleOf(const ElementRef& window) {
  return axString(axAttribute(window, kAXTitleAttribute)).value_or("");
}

std::string axWindowTitle(const ElementRef& window) { return windowTitleOf(window); }

bool axWindowMinimized(const ElementRef& window) {
  Value minimized = axAttribute(window, kAXMinimizedAttribute);
  return minimized.kind() == Value::Kind::Boolean && minimized.truthy();
}

Value axValueRaw(const ElementRef& element) {
  if (!element) return Value();
  Value value = axAttribute(element, kAXValueAttribute);
  if (value.asString() || value.kind() == Value::Kind::Number) return value;
  return Value();
}

std::optional<std::string> axValueText(const ElementRef& element) {
  Value value = axValueRaw(element);
  if (const std::string* s = value.asString()) return *s;
  if (value.isNumber()) return numberText(value.asNumber());
  return std::nullopt;
}

}  // namespace orvel
