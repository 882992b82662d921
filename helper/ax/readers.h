// Small readers of other applications' accessibility attributes. They never fail: a missing or
// ill-typed attribute, an application that does not answer or an element that is gone all give
// the reader's empty result (null, an empty list or string, 0 or false).
#pragma once

#include <sys/types.h>

#include <optional>
#include <set>
#include <string>

#include "platform/accessibility.h"
#include "platform/value.h"

namespace orvel {

// The applications that did not answer in time during one command. A call to an application that
// does not answer waits out the whole messaging timeout, so a command that reads many things from
// one application makes one of these and passes it to the readers: once a call has timed out
// (kAXErrorCannotComplete), later reads of that application's elements give their empty result at
// once for the rest of the command. Scoped to one command and used on its thread only; not shared.
class Unanswered {
 public:
  // Whether the element's application already let a call time out.
  bool skips(const ElementRef& element) const;
  bool skips(pid_t pid) const { return pids_.count(pid) > 0; }
  // Remembers the element's application when `result` says it did not answer in time.
  void note(const ElementRef& element, AXError result);
  // The same for a call whose answer names no element (the system-wide element's hit test), when
  // the caller knows which application it went to.
  void note(pid_t pid, AXError result) {
    if (result == kAXErrorCannotComplete && pid > 0) pids_.insert(pid);
  }

 private:
  std::set<pid_t> pids_;
};

// The attribute's value; null when it cannot be read.
Value axAttribute(const ElementRef& element, const std::string& attribute);
Value axAttribute(const ElementRef& element, const std::string& attribute, Unanswered& unanswered);
// The attribute when it holds an element; an empty reference otherwise.
ElementRef axElementAttribute(const ElementRef& element, const std::string& attribute);
ElementRef axElementAttribute(const ElementRef& element, const std::string& attribute, Unanswered& unanswered);

// The value itself when it is a string of at least one character.
std::optional<std::string> axString(const Value& value);
// "AXPosition" and then "AXSize" as one frame; false when either is missing or ill-typed.
bool axFrame(const ElementRef& element, Rect& frame);
bool axFrame(const ElementRef& element, Rect& frame, Unanswered& unanswered);
std::optional<std::string> axRole(const ElementRef& element);
std::optional<std::string> axRole(const ElementRef& element, Unanswered& unanswered);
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
std::optional<std::string> axValueText(const ElementRef& element, Unanswered& unanswered);

}  // namespace orvel
