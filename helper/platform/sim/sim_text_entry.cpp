/*
 * Implements the simulated text entries: role checks on AXRole, reading a field's text and
 * selection from AXValue and AXSelectedTextRange in UTF-16 units, and the edit path that typing
 * and accessibility insertions share, replaceText then applyFormat then placeCaret. replaceText
 * works on a copy of the text and lets the format rewrite both text and caret. It writes AXValue
 * and the caret back only when the result differs, so a format that discards the input leaves the
 * element untouched. The functions read or change only the element or application passed in and
 * keep no state of their own.
 */
#include "platform/sim/sim_text_entry.h"

#include <algorithm>

#include "platform/text.h"

namespace orvel::sim {

namespace {

bool roleIs(const SimElement& e, std::string_view role) {
  auto it = e.attrs.find("AXRole");
  return it != e.attrs.end() && it->second.asString() && *it->second.asString() == role;
}

constexpr std::size_t kPhoneDigits = 10;

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// "(555) 123-4567", grouped as far as the digits go: "(5", "(555) 1", "(555) 123-4".
std::u16string groupedPhone(const std::u16string& digits) {
  if (digits.empty()) return u"";
  // substr clamps at the end, so a single digit "5" gives "(5" and three digits give "(555" with
  // no closing parenthesis yet.
  std::u16string out = u"(" + digits.substr(0, 3);
  if (digits.size() > 3) out += u") " + digits.substr(3, 3);
  if (digits.size() > 6) out += u"-" + digits.substr(6);
  return out;
}

}  // namespace

bool hasTextEntryRole(const SimElement& element) {
  return roleIs(element, "AXTextField") || roleIs(element, "AXTextArea") || roleIs(element, "AXComboBox") ||
         roleIs(element, "AXSearchField");
}

bool takesTyping(const SimElement& element) {
  auto enabled = element.attrs.find("AXEnabled");
  // A missing AXEnabled counts as enabled; only a present value that is not truthy disables the
  // field.
  bool disabled = enabled != element.attrs.end() && !enabled->second.truthy();
  return !disabled && hasTextEntryRole(element);
}

bool inWebArea(const SimApp& app, std::uint64_t serial) {
  auto it = app.elements.find(serial);
  // Bounded by the number of elements, so that a parent chain with a loop cannot hold it forever.
  for (std::size_t steps = 0; it != app.elements.end() && steps <= app.elements.size(); ++steps) {
    std::uint64_t parent = it->second.parent;
    if (!parent) return false;
    it = app.elements.find(parent);
    // Only ancestors are checked, starting with the parent, so the element's own role never
    // counts; a parent serial absent from the map ends the loop with false.
    if (it != app.elements.end() && roleIs(it->second, "AXWebArea")) return true;
  }
  return false;
}

bool takesSelectedTextByDefault(const SimApp& app, std::uint64_t serial, const SimElement& element) {
  return takesTyping(element) && !inWebArea(app, serial);
}

TextSelection selectionOf(const SimElement& element) {
  TextSelection s;
  auto value = element.attrs.find("AXValue");
  if (value != element.attrs.end() && value->second.asString()) s.text = toUtf16(*value->second.asString());
  // Without a usable range the caret sits at the end with nothing selected, so typing appends.
  s.start = s.text.size();
  auto range = element.attrs.find("AXSelectedTextRange");
  if (range != element.attrs.end() && range->second.asRange()) {
    const Range& r = *range->second.asRange();
    // A negative location clamps to 0, and both values are cut to the text: with text "abc" and
    // range {5, 2}, start is 3 and length 0.
    s.start = std::min<std::size_t>(static_cast<std::size_t>(std::max<long>(0, r.location)), s.text.size());
    s.length = std::min<std::size_t>(static_cast<std::size_t>(std::max<long>(0, r.length)), s.text.size() - s.start);
  }
  return s;
}

std::optional<std::string> selectedTextOf(const SimElement& element) {
  if (!hasTextEntryRole(element)) return std::nullopt;
  TextSelection s = selectionOf(element);
  return toUtf8(std::u16string_view(s.text).substr(s.start, s.length));
}

void placeCaret(SimElement& element, std::size_t caret) {
  auto value = element.attrs.find("AXValue");
  std::size_t size = value != element.attrs.end() && value->second.asString() ? utf16Length(*value->second.asString()) : 0;
  element.attrs["AXSelectedTextRange"] = Value::range({static_cast<long>(std::min(caret, size)), 0});
  // A selected text the scene gave no longer holds once the selection moves.
  element.attrs.erase("AXSelectedText");
}

bool replaceText(SimElement& element, std::size_t start, std::size_t length, std::u16string_view inserted) {
  TextSelection before = selectionOf(element);
  std::u16string text = before.text;
  start = std::min(start, text.size());
  // Once start is clamped, length cannot run past the end: with "hello", start 3 and length 9,
  // only "lo" is replaced.
  length = std::min(length, text.size() - start);
  text.replace(start, length, inserted);
  std::size_t caret = start + inserted.size();
  // The format may rewrite the text and move the caret, so the comparison below sees the formatted
  // result.
  applyFormat(element.format, text, caret);
  // Comparing against the old text rather than the inserted text means an edit the format undoes,
  // such as a letter typed into a phone field, changes nothing, not even the selection.
  if (text == before.text) return false;
  element.attrs["AXValue"] = Value::string(toUtf8(text));
  placeCaret(element, caret);
  return true;
}

bool isKnownFormat(std::string_view format) { return format == "phone" || format == "upper"; }

void applyFormat(std::string_view format, std::u16string& text, std::size_t& caret) {
  if (format == "upper") {
    for (char16_t& c : text) {
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    }
  } else if (format == "phone") {
    // The caret stays after the digit it was after.
    std::u16string digits;
    std::size_t digitsBeforeCaret = 0;
    // Digits after the tenth are dropped, wherever in the text they stand.
    for (std::size_t i = 0; i < text.size() && digits.size() < kPhoneDigits; ++i) {
      if (!isDigit(text[i])) continue;
      digits.push_back(text[i]);
      if (i < caret) ++digitsBeforeCaret;
    }
    text = groupedPhone(digits);
    caret = 0;
    // Walks the grouped text until as many digits as stood before the old caret have passed. For
    // digits "55512" with two before the caret, the text is "(555) 12" and the caret ends at 3,
    // right after the second 5; with none before it, the caret stays at 0.
    for (std::size_t seen = 0; caret < text.size() && seen < digitsBeforeCaret; ++caret) {
      if (isDigit(text[caret])) ++seen;
    }
  }
}

}  // namespace orvel::sim
