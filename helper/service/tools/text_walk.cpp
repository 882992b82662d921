/*
 * Collects one window's visible text with a depth-first walk of its accessibility tree. windowText
 * switches on the application's manual accessibility, finds the window and calls runWalk, which
 * starts textWalk at depth 0 with a fresh TextWalk. textWalk keeps value, title and description
 * texts and the first http web-area address, and halts the whole walk at the element, character or
 * time limit. When the tree was just switched on and the first walk found little text, a second
 * walk follows after a pause.
 */
#include "service/tools/text_walk.h"

#include <chrono>
#include <thread>

#include "ax/readers.h"
#include "ax/walk_text.h"
#include "ax/windows.h"
#include "platform/accessibility.h"
#include "platform/ax_names.h"
#include "platform/clocks.h"

namespace orvel {
namespace {

// An application whose tree is built only on request may show little at first; this many
// characters or fewer after switching it on call for a second look.
constexpr std::uint64_t kThinText = 199;
constexpr double kSecondWalkWait = 0.4;

void runWalk(const ElementRef& window, TextWalk& walk) {
  // The second walk reuses this state, so it must be reset; otherwise the old visited set would
  // skip every element.
  walk = TextWalk{};
  walk.deadline = clocks().mediaTime() + kTextWalkSeconds;
  textWalk(window, 0, walk);
}

}  // namespace

void textWalk(const ElementRef& element, int depth, TextWalk& walk) {
  if (walk.stopped || walk.visited.count(element)) return;
  if (depth > kTextWalkMaxDepth) {
    walk.depthCut = true;
    return;
  }
  // Stops once a limit is reached: with 20000 elements already visited, the next one ends the
  // walk.
  if (walk.visited.size() > kTextWalkMaxElements - 1 || walk.chars > kTextWalkMaxChars - 1 ||
      clocks().mediaTime() > walk.deadline) {
    walk.stopped = true;
    return;
  }
  walk.visited.insert(element);
  static const std::vector<std::string> kAttributes{kAXRoleAttribute,        kAXSubroleAttribute, kAXValueAttribute,
                                                    kAXTitleAttribute,       kAXDescriptionAttribute,
                                                    kAXURLAttribute,         kAXChildrenAttribute};
  std::vector<Value> values;
  // A failed or short read skips this element and all of its children.
  if (accessibility().axCopyMultipleAttributeValues(element, kAttributes, values) != kAXErrorSuccess ||
      values.size() != kAttributes.size()) {
    return;
  }
  std::optional<std::string> role = axString(values[0]);
  // A secure field's children are skipped along with it.
  if (isSecure(role, axString(values[1]))) return;  // typed secrets are never collected
  for (std::size_t slot : {2u, 3u, 4u}) {
    if (auto text = axString(values[slot])) {
      walk.chars += utf16Length(*text);
      walk.texts.push_back(std::move(*text));
    }
  }
  if (!walk.url && role == kAXWebAreaRole) {
    if (const std::string* address = values[5].asUrl(); address && address->rfind("http", 0) == 0) {
      walk.url = *address;
    }
  }
  if (const ValueList* children = values[6].asList()) {
    for (const Value& child : *children) {
      const ElementRef* ref = child.asElement();
      if (!ref) continue;
      // A limit reached deeper down also ends this sibling loop at once.
      if (walk.stopped) return;
      textWalk(*ref, depth + 1, walk);
    }
  }
}

WindowText windowText(pid_t pid, const Rect& frame) {
  accessibility().axSetMessagingTimeout(accessibility().axCreateSystemWide(), 0.5f);
  ElementRef app = accessibility().axCreateApplication(pid);
  bool switchedOn =
      accessibility().axSetAttributeValue(app, kAXManualAccessibilityAttribute, Value::boolean(true)) ==
      kAXErrorSuccess;
  ElementRef window = axWindow(app, frame);
  if (!window) return WindowText{};
  WindowText out;
  out.title = windowTitleOf(window);
  TextWalk walk;
  runWalk(window, walk);
  // A walk that hit a limit is not repeated; 150 characters after switching the tree on calls for
  // a second look.
  if (switchedOn && walk.chars <= kThinText && !walk.stopped) {
    std::this_thread::sleep_for(std::chrono::duration<double>(kSecondWalkWait));
    runWalk(window, walk);
  }
  out.url = walk.url;
  out.texts = std::move(walk.texts);
  out.cut = walk.stopped || walk.depthCut;
  return out;
}

}  // namespace orvel
