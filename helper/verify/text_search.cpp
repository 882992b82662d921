#include "verify/text_search.h"

#include <vector>

#include "apps/names.h"
#include "ax/element_set.h"
#include "job/job.h"
#include "platform/accessibility.h"
#include "platform/ax_names.h"
#include "platform/clocks.h"

namespace orvel {

namespace {

// The texts searched come first, then the three lists that name what lies below.
constexpr std::size_t kTextSlots = 3;
const std::vector<std::string>& searchedAttributes() {
  static const std::vector<std::string> names = {
      kAXTitleAttribute,    kAXValueAttribute,    kAXDescriptionAttribute,
      kAXChildrenAttribute, kAXContentsAttribute, kAXVisibleChildrenAttribute,
  };
  return names;
}

// Errors in a slot that mean the application could not say, as opposed to "no such attribute".
bool isUnanswered(const Value& value) {
  return value.isError() && (value.errorCode() == kAXErrorFailure || value.errorCode() == kAXErrorCannotComplete);
}

bool textHolds(const Value& value, const std::string& needle) {
  const std::string* text = value.asString();  // numbers and other kinds are not searched
  return text && lowerCase(*text).find(needle) != std::string::npos;
}

// Whether the pass must end here: the job was stopped or the wait's time ran out. Read once per
// element, with one reading of the clock for both.
bool mustStop(TextSearch& search) {
  if (search.cutShort()) return true;
  const double now = clocks().mediaTime();
  if (auto reason = jobInterrupt(now)) {
    search.interrupted = std::move(reason);
    return true;
  }
  if (now >= search.stopAt) {
    search.outOfTime = true;
    return true;
  }
  return false;
}

}  // namespace

bool containsText(const ElementRef& element, const std::string& needle, int depth, TextSearch& search) {
  if (mustStop(search)) return false;
  const bool overBudget = search.budget-- <= 0;  // every element counts, however deep
  if (depth > kSearchMaxDepth || overBudget) {
    search.tooLarge = true;
    return false;
  }

  std::vector<Value> values;
  AXError result = accessibility().axCopyMultipleAttributeValues(element, searchedAttributes(), values);
  if (result != kAXErrorSuccess || values.empty()) {
    // An element that vanished while the window was searched is left out; the window itself
    // gone, or anything not answering, leaves the pass incomplete.
    if (!(depth > 0 && result == kAXErrorInvalidUIElement)) search.unreadable = true;
    return false;
  }

  // An element listed both as a child and as a visible child is searched once from here.
  std::vector<ElementRef> children;
  ElementSet listed;
  for (std::size_t slot = 0; slot < values.size() && slot < searchedAttributes().size(); ++slot) {
    const Value& value = values[slot];
    if (isUnanswered(value)) {
      search.unreadable = true;
      continue;
    }
    if (slot < kTextSlots) {
      if (textHolds(value, needle)) return true;
      continue;
    }
    const ValueList* list = value.asList();
    if (!list) continue;
    for (const Value& entry : *list) {
      const ElementRef* child = entry.asElement();
      if (child && *child && listed.insert(*child)) children.push_back(*child);
    }
  }
  values.clear();  // the texts are not needed while the children are searched

  for (const ElementRef& child : children) {
    if (containsText(child, needle, depth + 1, search)) return true;
    if (search.cutShort()) return false;
  }
  return false;
}

}  // namespace orvel
