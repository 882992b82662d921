#include "verify/step_outcome.h"

#include "ax/readers.h"
#include "job/job.h"
#include "platform/ax_names.h"

namespace orvel {

namespace {

constexpr const char* kPasswordField = "This is a password field, so its value can't be read back; look to check";

Outcome judged(Outcome outcome, const char* sentence, std::string& evidence) {
  evidence = sentence;
  return outcome;
}

// set_value: the element is read back and compared with the value set, after one settle if the
// first reading does not show it yet.
Outcome setValueOutcome(Watch& watch, const Step& step, std::string& evidence) {
  if (watch.secure) return judged(Outcome::Unsure, kPasswordField, evidence);
  const std::string expected = step.value.value_or("");
  Value shown = axValueRaw(watch.target);
  if (!valueIs(shown, expected)) {
    watchSettle(watch);
    shown = axValueRaw(watch.target);
  }
  if (valueIs(shown, expected)) return judged(Outcome::Done, "Read the new value back from the element", evidence);
  std::optional<std::string> text;
  if (const std::string* s = shown.asString()) text = *s;
  if (shown.isNumber()) text = numberText(shown.asNumber());
  if (text && watch.valueBefore && *text == *watch.valueBefore) {
    return judged(Outcome::NoChange, "The element still shows its old value", evidence);
  }
  if (!text) return judged(Outcome::Unsure, "The element's value can't be read back; look to check", evidence);
  return judged(Outcome::Unsure,
                "The element changed, but not to exactly the value set (the app may have reformatted it); "
                "look to check",
                evidence);
}

bool looselyContains(const std::string& value, const std::string& want) {
  return loose(value).find(want) != std::string::npos;
}

// type and paste: the text is looked for in the field's value. Occurrences are counted rather than
// merely found, so that text the field held before the step does not count as typed.
Outcome typedOutcome(Watch& watch, const Step& step, bool changed, std::string& evidence) {
  constexpr const char* kFocusMoved = "The focus moved to another field, so the text can't be checked; look to check";
  constexpr const char* kNotShown = "The field's value doesn't show the text as typed; look to check";
  if (watch.secure) return judged(Outcome::Unsure, kPasswordField, evidence);
  const std::string want = loose(step.text);
  bool moved = false;
  bool changedLater = false;
  std::optional<std::string> current = readBack(watch, moved);
  if (moved) return judged(Outcome::Unsure, kFocusMoved, evidence);
  if (!current || want.empty() || !looselyContains(*current, want)) {
    // The application may still be taking the text in.
    changedLater = watchSettle(watch);
    current = readBack(watch, moved);
    if (moved) return judged(Outcome::Unsure, kFocusMoved, evidence);
    if (!current) {
      if (changed || changedLater) {
        return judged(Outcome::Unsure, "Something changed, but the field's value can't be read; look to check",
                      evidence);
      }
      return judged(Outcome::Unsure, "Nothing visible changed and the field's value can't be read; look to check",
                    evidence);
    }
  }
  if (!watch.valueBefore) return judged(Outcome::Unsure, kNotShown, evidence);
  if (*current == *watch.valueBefore) {
    // The field kept its value. The text evidently went nowhere only when nothing else in the
    // application moved either: a focus that changed or a notification that arrived says it may
    // have gone into a neighbouring field, and typing it again would put it there twice.
    bool quiet = !changed && !changedLater && watch.notifications == 0;
    if (watch.target && quiet && (want.empty() || !looselyContains(*current, want))) {
      return judged(Outcome::NoChange, "The field's value didn't change, so the text didn't go in", evidence);
    }
    return judged(Outcome::Unsure, kNotShown, evidence);
  }
  if (!want.empty() && occurrences(loose(*current), want) > occurrences(loose(*watch.valueBefore), want)) {
    return judged(Outcome::Done, "The field's value now contains the text", evidence);
  }
  return judged(Outcome::Unsure, kNotShown, evidence);
}

// drag: the dragged element's position is compared; one that was destroyed ("gone") has moved.
Outcome dragOutcome(const Watch& watch, std::string& evidence) {
  std::optional<std::string> position = positionOf(watch.target);
  if (position && watch.positionBefore && *position != *watch.positionBefore) {
    return judged(Outcome::Done, "The dragged item moved", evidence);
  }
  return judged(Outcome::Unsure, "The dragged item is still where it was, or its place can't be read; look to check",
                evidence);
}

// Every other kind is judged by the change watch alone, and never as "no_change": many steps have
// no visible effect.
Outcome watchedOutcome(const Watch& watch, bool changed, std::string& evidence) {
  if (changed) return judged(Outcome::Done, "The element, the focus or the window changed after this step", evidence);
  if (watch.notifications != 0) {
    return judged(Outcome::Unsure,
                  "Something in the app changed, but not this element, the focus or the window; look to check",
                  evidence);
  }
  return judged(Outcome::Unsure,
                "Nothing visible changed after this step (some steps have no visible effect); look to check",
                evidence);
}

}  // namespace

const char* outcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::Done: return "done";
    case Outcome::NoChange: return "no_change";
    case Outcome::Unsure: break;
  }
  return "unsure";
}

Outcome stepOutcome(Watch& watch, const Step& step, std::string& evidence) {
  if (step.kind == StepKind::SetValue) return setValueOutcome(watch, step, evidence);
  bool changed = watchSettle(watch);
  switch (step.kind) {
    case StepKind::Type:
    case StepKind::Paste: return typedOutcome(watch, step, changed, evidence);
    case StepKind::Drag: return dragOutcome(watch, evidence);
    default: return watchedOutcome(watch, changed, evidence);
  }
}

Outcome unlessStopped(Outcome outcome, std::string& evidence) {
  if (outcome != Outcome::NoChange || !jobInterrupt()) return outcome;
  return judged(Outcome::Unsure, "Stopped before the result could be read back; look to check", evidence);
}

std::optional<std::string> readBack(Watch& watch, bool& moved) {
  moved = false;
  if (watch.target) return axValueText(watch.target);
  ElementRef focused = axElementAttribute(watch.app, kAXFocusedUIElementAttribute);
  if (!focused) return std::nullopt;
  if (watch.watched && !(focused == watch.watched)) {
    moved = true;
    return std::nullopt;
  }
  return axValueText(focused);
}

}  // namespace orvel
