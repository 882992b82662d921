#include <algorithm>
#include <cctype>
#include <charconv>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "act/keys_entry.h"
#include "act/step_dispatch.h"
#include "act/targeting.h"
#include "ax/readers.h"
#include "platform/accessibility.h"
#include "platform/ax_names.h"
#include "platform/text.h"

namespace orvel {
namespace {

// The decimal number the text begins with, after white space: an optional sign, digits with at
// most one decimal point, an optional exponent. 0 when it begins with none (or one beyond the
// range of a double). Independent of the locale; "inf", "nan" and hexadecimal read as none.
double leadingNumber(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  std::string_view rest = text.substr(at);
  auto digitAt = [&](std::size_t i) { return i < rest.size() && std::isdigit(static_cast<unsigned char>(rest[i])); };
  if (!digitAt(0) && !(rest.size() > 1 && rest[0] == '.' && digitAt(1))) return 0;
  double value = 0;
  auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value, std::chars_format::general);
  (void)end;
  if (error != std::errc()) return 0;
  return negative ? -value : value;
}

// "press" is "AXPress", "showMenu" "AXShowMenu"; a name that begins with "AX" stays as it is.
std::string axActionName(const std::string& name) {
  if (name.empty() || name.rfind("AX", 0) == 0) return name;
  std::string full = "AX" + name;
  full[2] = static_cast<char>(std::toupper(static_cast<unsigned char>(full[2])));
  return full;
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) {
    if (!out.empty()) out += ", ";
    out += validUtf8(name);  // the application's own text
  }
  return out;
}

}  // namespace

bool doSetValue(const Step& step, ActContext& ctx, ErrorValue& err) {
  Located at;
  if (!locate(step.target, ctx, at, err)) return false;
  bool settable = false;
  if (!at.element ||
      accessibility().axIsAttributeSettable(at.element, kAXValueAttribute, settable) != kAXErrorSuccess || !settable) {
    err = uiFail("element-unsupported", "That element's value can't be set; click it and type instead");
    return false;
  }
  if (!waitIfUserInElement(ctx, at.element, err)) return false;
  const std::string text = step.value.value_or("");
  // A numeric field (a slider, a stepper) takes a number, not the text of one.
  Value value = axValueRaw(at.element).isNumber() ? Value::real(leadingNumber(text)) : Value::string(text);
  AXError result = accessibility().axSetAttributeValue(at.element, kAXValueAttribute, value);
  if (result == kAXErrorCannotComplete) {
    ctx.via = Via::Ax;
    err = uiFail("timeout",
                 "The app didn't answer the new value, so it wasn't sent again (it may have happened); look to check");
    return false;
  }
  if (result != kAXErrorSuccess) {
    err = uiFail("element-unsupported", "The app refused the new value");
    return false;
  }
  ctx.via = Via::Ax;
  return true;
}

bool doAction(const Step& step, ActContext& ctx, ErrorValue& err) {
  Located at;
  if (!locate(step.target, ctx, at, err)) return false;
  std::string action = axActionName(step.action);
  std::vector<std::string> names;
  if (!at.element || accessibility().axCopyActionNames(at.element, names) != kAXErrorSuccess) names.clear();
  if (std::find(names.begin(), names.end(), action) == names.end()) {
    err = uiFail("element-unsupported", "That element has no action " + step.action + "; it has: " + joined(names));
    return false;
  }
  AXError result = accessibility().axPerformAction(at.element, action);
  if (result == kAXErrorCannotComplete) {
    ctx.via = Via::Ax;
    err = uiFail("timeout",
                 "The app didn't answer the action, so it wasn't sent again (it may have happened); look to check");
    return false;
  }
  if (result != kAXErrorSuccess) {
    err = uiFail("element-unsupported", "The app didn't perform that action");
    return false;
  }
  ctx.via = Via::Ax;
  return true;
}

}  // namespace orvel
