// The text entries of the simulated desktop (text fields, text areas, combo boxes, search
// fields): their text and selection, the edit that typing and an insertion through accessibility
// (AXSelectedText) both make, and the field's format, applied after every change (a value
// written through accessibility included).
//
// Positions and lengths are UTF-16 code units, as the platform's text system counts them; the
// value is kept as UTF-8 text (AXValue) and the selection as AXSelectedTextRange.
//
// Contract: the caller holds the desktop's lock; nothing here blocks or notifies (the caller
// sends the notifications and runs the behaviours once the lock is given back).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/sim/desktop.h"

namespace orvel::sim {

// Whether the element's role is a text entry's, whatever its state.
bool hasTextEntryRole(const SimElement& element);
// Whether it takes typing: a text entry that is not disabled.
bool takesTyping(const SimElement& element);
// Whether an ancestor of the element is a web area (AXWebArea): its fields belong to a page.
bool inWebArea(const SimApp& app, std::uint64_t serial);
// Whether the application takes AXSelectedText written on the element without the scene listing
// it in `settable`: native text entries do (as a Mac's own fields do), a page's fields do not.
bool takesSelectedTextByDefault(const SimApp& app, std::uint64_t serial, const SimElement& element);

// The field's text (empty when its value is not a text) and its selection, cut to the text. Without
// AXSelectedTextRange the caret is at the end.
struct TextSelection {
  std::u16string text;
  std::size_t start = 0;
  std::size_t length = 0;
};
TextSelection selectionOf(const SimElement& element);
// The selected text (what AXSelectedText reads); nullopt for an element that is no text entry.
std::optional<std::string> selectedTextOf(const SimElement& element);

// Puts the caret at `caret` (cut to the text) with nothing selected.
void placeCaret(SimElement& element, std::size_t caret);
// Replaces `length` units from `start` of the text with `inserted` and puts the caret after it,
// then applies the field's format. Answers whether the value changed; when it did not (a format
// that drops what was typed), the field is left as it was.
bool replaceText(SimElement& element, std::size_t start, std::size_t length, std::u16string_view inserted);

// The formats a field may have (the scene's "format"): "phone" keeps up to ten digits and groups
// them as "(555) 123-4567" while they come; "upper" turns the letters a to z into capitals.
bool isKnownFormat(std::string_view format);
// The text as the format makes it; the caret moves with the characters the format keeps.
void applyFormat(std::string_view format, std::u16string& text, std::size_t& caret);

}  // namespace orvel::sim
