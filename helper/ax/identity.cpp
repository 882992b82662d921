/*
 * Reads an element's role, name and description with one multi-attribute call, and finds a table
 * row's label by a depth-first search of its descendants, at most 12 entries and 3 levels deep.
 * Both go through readAll, which consults an optional Unanswered memory so an application that
 * timed out once is not asked again. Secure elements give empty texts, and descriptions and labels
 * are cut to kWalkNameLimit.
 */
#include "ax/identity.h"

#include <utility>
#include <vector>

#include "ax/readers.h"
#include "ax/walk_text.h"
#include "platform/accessibility.h"
#include "platform/ax_names.h"

namespace orvel {
namespace {

// An entry counts even when it is not an element or its read fails, which bounds the number of
// reads as well as the labels found.
constexpr int kRowLabelEntries = 12;  // entries taken off the stack, whatever each yields
constexpr int kRowLabelDepth = 3;     // levels below the row that are searched

bool nonEmpty(const std::optional<std::string>& text) { return text && !text->empty(); }

// One multi-attribute read, skipped for an application that did not answer before and remembered
// when this one does not answer in time.
bool readAll(const ElementRef& element, const std::vector<std::string>& attributes, std::vector<Value>& values,
             Unanswered* unanswered) {
  // A skipped read reports failure, so callers treat the element as unreadable.
  if (unanswered && unanswered->skips(element)) return false;
  AXError result = accessibility().axCopyMultipleAttributeValues(element, attributes, values);
  if (unanswered) unanswered->note(element, result);
  // Requires one value per attribute, so the fixed indices used by callers stay in range.
  return result == kAXErrorSuccess && values.size() == attributes.size();
}

bool identityOf(const ElementRef& element, std::optional<std::string>& role, std::string& name,
                std::string& description, Unanswered* unanswered) {
  static const std::vector<std::string> kAttributes{kAXRoleAttribute, kAXSubroleAttribute, kAXTitleAttribute,
                                                    kAXDescriptionAttribute, kAXPlaceholderValueAttribute};
  std::vector<Value> values;
  if (!readAll(element, kAttributes, values, unanswered)) return false;
  role = axString(values[0]);
  // A missing or empty role makes the identity unreadable, even though `role` has already been set
  // to nullopt.
  if (!role) return false;
  // A secure element reports success with empty name and description; its title and description
  // values are not used.
  if (isSecure(role, axString(values[1]))) {
    name.clear();
    description.clear();
    return true;
  }
  std::optional<std::string> title = textOf(values[2]);
  std::optional<std::string> desc = textOf(values[3]);
  // identityName chooses among title, description and placeholder.
  name = identityName(title, desc, textOf(values[4]));
  description = nonEmpty(desc) ? cutUtf16(*desc, kWalkNameLimit) : std::string();
  return true;
}

std::string rowLabelOf(const ElementRef& row, Unanswered* unanswered) {
  static const std::vector<std::string> kAttributes{kAXRoleAttribute,  kAXSubroleAttribute,
                                                    kAXTitleAttribute, kAXValueAttribute,
                                                    kAXDescriptionAttribute, kAXChildrenAttribute};
  // Depth first with a stack of its own; children go on in reverse so they come off in order.
  std::vector<std::pair<Value, int>> stack;
  // Pushing in reverse means children [A, B, C] come off the stack as A, B, C.
  auto push = [&stack](const ValueList& children, int depth) {
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.emplace_back(*it, depth);
  };
  // The row's children come from a single-attribute read; the row's own title and value are not
  // examined.
  Value rowChildren =
      unanswered ? axAttribute(row, kAXChildrenAttribute, *unanswered) : axAttribute(row, kAXChildrenAttribute);
  if (const ValueList* list = rowChildren.asList()) push(*list, 1);
  std::optional<std::string> fallback;
  for (int taken = 0; !stack.empty() && taken < kRowLabelEntries; ++taken) {
    auto [entry, depth] = std::move(stack.back());
    stack.pop_back();
    const ElementRef* element = entry.asElement();
    if (!element) continue;
    std::vector<Value> values;
    if (!readAll(*element, kAttributes, values, unanswered)) continue;
    std::optional<std::string> role = axString(values[0]);
    if (isSecure(role, axString(values[1]))) continue;  // contributes nothing, not searched further
    std::optional<std::string> label = textOf(values[2]);
    // The value serves as label only for static text and text roles with an empty title: a static
    // text with value "Inbox" and no title gives "Inbox".
    if (!nonEmpty(label) && role && (*role == kAXStaticTextRole || textRoles().count(*role))) {
      label = textOf(values[3]);
    }
    if (nonEmpty(label)) return cutUtf16(*label, kWalkNameLimit);
    // Only the first non-empty description is kept; any later label still wins over it.
    if (!fallback) {
      std::optional<std::string> desc = textOf(values[4]);
      if (nonEmpty(desc)) fallback = std::move(desc);
    }
    // Row children are at depth 1, so elements at depth 3 are read but their children are not
    // pushed.
    if (depth < kRowLabelDepth) {
      if (const ValueList* children = values[5].asList()) push(*children, depth + 1);
    }
  }
  return fallback ? cutUtf16(*fallback, kWalkNameLimit) : std::string();
}

}  // namespace

bool axIdentity(const ElementRef& element, std::optional<std::string>& role, std::string& name,
                std::string& description) {
  return identityOf(element, role, name, description, nullptr);
}
bool axIdentity(const ElementRef& element, std::optional<std::string>& role, std::string& name,
                std::string& description, Unanswered& unanswered) {
  return identityOf(element, role, name, description, &unanswered);
}

std::string axRowLabel(const ElementRef& row) { return rowLabelOf(row, nullptr); }
std::string axRowLabel(const ElementRef& row, Unanswered& unanswered) { return rowLabelOf(row, &unanswered); }

}  // namespace orvel
