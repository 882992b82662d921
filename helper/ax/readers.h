// Small readers of other applications' accessibility attributes. They never fail: a missing or
// ill-typed attribute, an application that does not answer or an element that is gone all give
// the reader's empty result (null, an empty list or string, 0 or false).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/value.h"

namespace orvel {

// The attribute's value; null when it cannot be read.
Value axAttribute(const ElementRef& element, const std::string& attribute);
// The attribute when it holds an element; an empty reference otherwise.
ElementRef axElementAttribute(const ElementRef& element, const std::string& attribute);

// The value itself when it is a string of at least one character.
std::optional<std::string> axString(const Value& value);
// "AXPosition" and then "AXSize" as one frame; false when either is missing or ill-typed.
bool axFrame(const ElementRef& element, Rect& frame);
std::optional<std::string> axRole(const ElementRef& element);
// "AXChildren" when it is a list (its entries unfiltered), else an empty list.
ValueList childrenOf(const ElementRef& element);
// "AXTitle" when present, else the empty string.
std::string windowTitleOf(const ElementRef& window);
std::string axWindowTitle(const ElementRef& window);
bool axWindowMinimized(const ElementRef& window);
// "AXValue" when it is a string (even an empty one) or a number; null otherwise.
Value axValueRaw(const ElementRef& element);
// axValueRaw with a number written as its decimal text.
std::optional<std::string> axValueText(const ElementRef& element);

}  // namespace orvel
