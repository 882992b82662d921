#include <cstdio>
#include <string>

#include "platform/ax_names.h"
#include "platform/text.h"
#include "verify/change_watch.h"

namespace orvel {

namespace {

// The reads of one fingerprint. A read the application did not answer in time leaves the whole
// fingerprint out: a slot missing for that reason would look like a change.
struct FingerprintReads {
  bool late = false;

  Value read(const ElementRef& element, const char* attribute) {
    Value out;
    AXError result = accessibility().axCopyAttributeValue(element, attribute, out);
    if (result == kAXErrorCannotComplete) late = true;
    return result == kAXErrorSuccess ? out : Value();
  }
  ElementRef readElement(const ElementRef& element, const char* attribute) {
    Value value = read(element, attribute);
    const ElementRef* found = value.asElement();
    return found ? *found : ElementRef();
  }
};

// A string unchanged, a number as its decimal text, anything else nothing.
std::optional<std::string> valueAsText(const Value& value) {
  if (const std::string* text = value.asString()) return *text;
  if (value.isNumber()) return numberText(value.asNumber());
  return std::nullopt;
}

std::string rangeText(const Value& value) {
  const Range* range = value.asRange();
  if (!range) return "-";
  return std::to_string(range->location) + "+" + std::to_string(range->length);
}

std::string selectedText(const Value& value) {
  if (!value.isNumber()) return "-";
  return value.truthy() ? "1" : "0";
}

}  // namespace

std::string brief(const std::optional<std::string>& text) {
  if (!text) return "-";
  std::size_t length = utf16Length(*text);
  if (length <= kBriefChars) return *text;
  return cutUtf16(*text, kBriefChars) + "\u2026" + std::to_string(length);
}

std::optional<std::string> fingerprint(Watch& watch) {
  FingerprintReads reads;
  Value windows = reads.read(watch.app, kAXWindowsAttribute);
  ElementRef focused = reads.readElement(watch.app, kAXFocusedUIElementAttribute);
  ElementRef focusedWindow = reads.readElement(watch.app, kAXFocusedWindowAttribute);
  // The application is busy: later reads of its elements would wait out their timeouts as well.
  if (reads.late) return std::nullopt;

  // While the application has the keyboard focus, typing changes the focused element's value and
  // caret; those are only evidence when that element is the step's own target.
  bool readFocused = !watch.wasFocusedApp || (focused && watch.target && focused == watch.target);

  std::optional<std::string> title;
  if (focusedWindow) {
    Value value = reads.read(focusedWindow, kAXTitleAttribute);
    if (const std::string* text = value.asString(); text && !text->empty()) title = *text;
  }
  Value focusedValue, focusedRange, targetValue, targetSelected;
  if (readFocused && focused) {
    focusedValue = reads.read(focused, kAXValueAttribute);
    focusedRange = reads.read(focused, kAXSelectedTextRangeAttribute);
  }
  if (watch.target) {
    targetValue = reads.read(watch.target, kAXValueAttribute);
    targetSelected = reads.read(watch.target, kAXSelectedAttribute);
  }
  if (reads.late) return std::nullopt;

  char hash[32];
  std::snprintf(hash, sizeof hash, "%zx", focused.hash());
  const ValueList* windowList = windows.asList();
  long windowCount = windowList ? static_cast<long>(windowList->size()) : -1;

  std::string text = hash;
  text += '|';
  text += brief(valueAsText(focusedValue));
  text += '|';
  text += rangeText(focusedRange);
  text += '|';
  text += title.value_or("-");
  text += '|';
  text += std::to_string(windowCount);
  text += '|';
  text += brief(valueAsText(targetValue));
  text += '|';
  text += selectedText(targetSelected);
  return text;
}

}  // namespace orvel
