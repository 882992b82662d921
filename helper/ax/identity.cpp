#include "ax/identity.h"

#include <utility>
#include <vector>

#include "ax/readers.h"
#include "ax/walk_text.h"
#include "platform/accessibility.h"
#include "platform/ax_names.h"

namespace orvel {
namespace {

constexpr int kRowLabelEntries = 12;  // entries taken off the stack, whatever each yields
constexpr int kRowLabelDepth = 3;     // levels below the row that are searched

bool nonEmpty(const std::optional<std::string>& text) { return text && !text->empty(); }

}  // namespace

bool axIdentity(const ElementRef& element, std::optional<std::string>& role, std::string& name,
                std::string& description) {
  static const std::vector<std::string> kAttributes{kAXRoleAttribute, kAXSubroleAttribute, kAXTitleAttribute,
                                                    kAXDescriptionAttribute, kAXPlaceholderValueAttribute};
  std::vector<Value> values;
  if (accessibility().axCopyMultipleAttributeValues(element, kAttributes, values) != kAXErrorSuccess ||
      values.size() != kAttributes.size()) {
    return false;
  }
  role = axString(values[0]);
  if (!role) return false;
  if (isSecure(role, axString(values[1]))) {
    name.clear();
    description.clear();
    return true;
  }
  std::optional<std::string> title = textOf(values[2]);
  std::optional<std::string> desc = textOf(values[3]);
  name = identityName(title, desc, textOf(values[4]));
  description = nonEmpty(desc) ? cutUtf16(*desc, kWalkNameLimit) : std::string();
  return true;
}

std::string axRowLabel(const ElementRef& row) {
  static const std::vector<std::string> kAttributes{kAXRoleAttribute,  kAXSubroleAttribute,
                                                    kAXTitleAttribute, kAXValueAttribute,
                                                    kAXDescriptionAttribute, kAXChildrenAttribute};
  // Depth first with a stack of its own; children go on in reverse so they come off in order.
  std::vector<std::pair<Value, int>> stack;
  auto push = [&stack](const ValueList& children, int depth) {
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.emplace_back(*it, depth);
  };
  push(childrenOf(row), 1);
  std::optional<std::string> fallback;
  for (int taken = 0; !stack.empty() && taken < kRowLabelEntries; ++taken) {
    auto [entry, depth] = std::move(stack.back());
    stack.pop_back();
    const ElementRef* element = entry.asElement();
    if (!element) continue;
    std::vector<Value> values;
    if (accessibility().axCopyMultipleAttributeValues(*element, kAttributes, values) != kAXErrorSuccess ||
        values.size() != kAttributes.size()) {
      continue;
    }
    std::optional<std::string> role = axString(values[0]);
    if (isSecure(role, axString(values[1]))) continue;  // contributes nothing, not searched further
    std::optional<std::string> label = textOf(values[2]);
    if (!nonEmpty(label) && role && (*role == kAXStaticTextRole || textRoles().count(*role))) {
      label = textOf(values[3]);
    }
    if (nonEmpty(label)) return cutUtf16(*label, kWalkNameLimit);
    if (!fallback) {
      std::optional<std::string> desc = textOf(values[4]);
      if (nonEmpty(desc)) fallback = std::move(desc);
    }
    if (depth < kRowLabelDepth) {
      if (const ValueList* children = values[5].asList()) push(*children, depth + 1);
    }
  }
  return fallback ? cutUtf16(*fallback, kWalkNameLimit) : std::string();
}

}  // namespace orvel
