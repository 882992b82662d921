// Putting a text into a native text field through accessibility, without key events: the field's
// selection is replaced (or the text goes in at the caret) by writing "AXSelectedText".
//
// Contract: the work queue. Blocking: three accessibility calls to the field's application, each
// bounded by the messaging timeout.
#pragma once

#include <string>

#include "platform/value.h"

namespace orvel {

enum class Insertion {
  NotInserted,  // the field takes no text this way (or the text is empty): another route may type it
  Inserted,
  // The application let one of the calls time out: the text may have gone in (or go in later),
  // so it must not be typed again by another route.
  NoAnswer,
};

// Inserts the text when it is not empty, the field's "AXValue" reads as a text and its
// "AXSelectedText" can be set.
Insertion insertText(const ElementRef& field, const std::string& text);

}  // namespace orvel
