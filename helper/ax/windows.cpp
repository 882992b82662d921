#include "ax/windows.h"

#include <cmath>

#include "ax/readers.h"
#include "platform/accessibility.h"
#include "platform/ax_names.h"
#include "platform/process_state.h"
#include "platform/processes.h"

namespace orvel {

bool framesMatch(const Rect& a, const Rect& b) {
  return std::fabs(a.x - b.x) < kFrameTolerance && std::fabs(a.y - b.y) < kFrameTolerance &&
         std::fabs(a.width - b.width) < kFrameTolerance && std::fabs(a.height - b.height) < kFrameTolerance;
}

std::uint32_t axWindowNumber(const ElementRef& element) {
  // The getter is looked up once; it stays present or absent for the life of the process.
  struct WindowGetter {
    bool present = processes().axPrivateWindowGetterPresent();
  };
  if (!processState().part<WindowGetter>().present || !element) return 0;
  std::uint32_t number = 0;
  if (accessibility().axGetWindow(element, number) != kAXErrorSuccess) return 0;
  return number;
}

namespace {
// The readers below with an optional memory of applications that did not answer.
Value attributeOf(const ElementRef& element, const std::string& attribute, Unanswered* unanswered) {
  return unanswered ? axAttribute(element, attribute, *unanswered) : axAttribute(element, attribute);
}

std::set<std::uint32_t> windowNumbersOf(pid_t pid, Unanswered* unanswered) {
  std::set<std::uint32_t> numbers;
  Value windows = attributeOf(accessibility().axCreateApplication(pid), "AXWindows", unanswered);
  if (const ValueList* list = windows.asList()) {
    for (const Value& entry : *list) {
      if (const ElementRef* window = entry.asElement()) {
        if (std::uint32_t n = axWindowNumber(*window)) numbers.insert(n);
      }
    }
  }
  return numbers;
}

ElementRef windowByFrame(const ElementRef& app, const Rect& frame, Unanswered* unanswered) {
  Value windows = attributeOf(app, "AXWindows", unanswered);
  if (const ValueList* list = windows.asList()) {
    for (const Value& entry : *list) {
      const ElementRef* window = entry.asElement();
      Rect candidate;
      bool framed = window && (unanswered ? axFrame(*window, candidate, *unanswered) : axFrame(*window, candidate));
      if (framed && framesMatch(candidate, frame)) return *window;
    }
  }
  Value mainValue = attributeOf(app, "AXMainWindow", unanswered);
  const ElementRef* main = mainValue.asElement();
  if (main && *main && axString(attributeOf(*main, "AXRole", unanswered)) == kAXWindowRole) return *main;
  return {};
}
}  // namespace

std::set<std::uint32_t> axWindowNumbers(pid_t pid) { return windowNumbersOf(pid, nullptr); }
std::set<std::uint32_t> axWindowNumbers(pid_t pid, Unanswered& unanswered) { return windowNumbersOf(pid, &unanswered); }

ElementRef axWindow(const ElementRef& app, const Rect& frame) { return windowByFrame(app, frame, nullptr); }
ElementRef axWindow(const ElementRef& app, const Rect& frame, Unanswered& unanswered) {
  return windowByFrame(app, frame, &unanswered);
}

ElementRef resolveWindow(const ElementRef& app, pid_t pid, std::uint32_t windowNumber) {
  if (windowNumber != 0) {
    Value windows = axAttribute(app, kAXWindowsAttribute);
    if (const ValueList* list = windows.asList()) {
      for (const Value& entry : *list) {
        const ElementRef* window = entry.asElement();
        if (window && axWindowNumber(*window) == windowNumber) return *window;
      }
    }
    auto record = cgWindowInfo(windowNumber);
    if (record && record->ownerPid == pid && record->bounds) return axWindow(app, *record->bounds);
    return {};
  }
  for (const char* attribute : {"AXFocusedWindow", "AXMainWindow"}) {
    if (ElementRef window = axElementAttribute(app, attribute)) return window;
  }
  Value windows = axAttribute(app, kAXWindowsAttribute);
  const ValueList* list = windows.asList();
  if (list && !list->empty()) {
    if (const ElementRef* first = list->front().asElement()) return *first;
  }
  return {};
}

ElementRef axWindowWithNumber(pid_t pid, std::uint32_t windowNumber) {
  if (windowNumber == 0) return {};
  return resolveWindow(accessibility().axCreateApplication(pid), pid, windowNumber);
}

std::optional<WindowRecord> cgWindowInfo(std::uint32_t windowNumber) {
  if (windowNumber == 0) return std::nullopt;
  auto list = windowServer().cgWindowListCopyWindowInfo(kWindowListAll, 0);
  if (!list) return std::nullopt;
  for (auto& record : *list) {
    if (record.number == windowNumber) return record;
  }
  return std::nullopt;
}

std::uint32_t numberByFrameIn(std::uint32_t listOption, pid_t pid, const Rect& frame) {
  auto list = windowServer().cgWindowListCopyWindowInfo(listOption, 0);
  if (!list) return 0;
  for (const auto& record : *list) {
    if (record.ownerPid != pid || record.layer != 0 || !record.bounds) continue;
    if (!framesMatch(*record.bounds, frame)) continue;
    return record.number.value_or(0);
  }
  return 0;
}

std::uint32_t windowNumberByFrame(pid_t pid, const Rect& frame) {
  if (std::uint32_t n = numberByFrameIn(kWindowListOnScreenOnly, pid, frame)) return n;
  return numberByFrameIn(kWindowListAll, pid, frame);
}

}  // namespace orvel
