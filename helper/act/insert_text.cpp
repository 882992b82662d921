#include "act/insert_text.h"

#include "platform/accessibility.h"
#include "platform/ax_names.h"

namespace orvel {

Insertion insertText(const ElementRef& field, const std::string& text) {
  if (text.empty() || !field) return Insertion::NotInserted;
  Accessibility& ax = accessibility();
  // An application that does not answer is asked nothing more; what it was asked may still happen.
  Value value;
  AXError read = ax.axCopyAttributeValue(field, kAXValueAttribute, value);
  if (read == kAXErrorCannotComplete) return Insertion::NoAnswer;
  if (read != kAXErrorSuccess || !value.asString()) return Insertion::NotInserted;
  bool settable = false;
  AXError asked = ax.axIsAttributeSettable(field, kAXSelectedTextAttribute, settable);
  if (asked == kAXErrorCannotComplete) return Insertion::NoAnswer;
  if (asked != kAXErrorSuccess || !settable) return Insertion::NotInserted;
  AXError written = ax.axSetAttributeValue(field, kAXSelectedTextAttribute, Value::string(text));
  if (written == kAXErrorSuccess) return Insertion::Inserted;
  return written == kAXErrorCannotComplete ? Insertion::NoAnswer : Insertion::NotInserted;
}

}  // namespace orvel
