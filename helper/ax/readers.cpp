#include "ax/readers.h"

namespace orvel {

Value axAttribute(const ElementRef& element, const std::string& attribute) {
  Value value;
  if (!element || platform().axCopyAttributeValue(element, attribute, value) != kAXErrorSuccess) return Value();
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
  Value position = axAttribute(element, "AXPosition");
  const Point* p = position.asPoint();
  if (!p) return false;
  Value size = axAttribute(element, "AXSize");
  const Size* s = size.asSize();
  if (!s) return false;
  frame = Rect{p->x, p->y, s->width, s->height};
  return true;
}

std::optional<std::string> axRole(const ElementRef& element) { return axString(axAttribute(element, "AXRole")); }

ValueList childrenOf(const ElementRef& element) {
  Value children = axAttribute(element, "AXChildren");
  const ValueList* list = children.asList();
  return list ? *list : ValueList{};
}

std::string windowTitleOf(const ElementRef& window) {
  return axString(axAttribute(window, "AXTitle")).value_or("");
}

std::string axWindowTitle(const ElementRef& window) { return windowTitleOf(window); }

bool axWindowMinimized(const ElementRef& window) {
  Value minimized = axAttribute(window, "AXMinimized");
  return minimized.kind() == Value::Kind::Boolean && minimized.truthy();
}

Value axValueRaw(const ElementRef& element) {
  if (!element) return Value();
  Value value = axAttribute(element, "AXValue");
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
