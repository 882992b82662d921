/*
 * Works out the expected tail of a typed or pasted text, then polls the field's value until that
 * tail shows. Without a tail, it polls until the value stops changing. Either way it stops early
 * on a job interrupt, and after the last reading it gives up without an error.
 */
#include "act/typed_wait.h"

#include "ax/readers.h"
#include "input/event_route.h"
#include "job/job.h"
#include "platform/ax_names.h"
#include "platform/composed_characters.h"

namespace orvel {
namespace {

constexpr std::size_t kTailUnits = 8;
constexpr int kReadings = 32;
constexpr int kReadingMs = 30;
constexpr int kSteadyReadings = 2;  // unchanged readings in a row that end a wait without a tail

bool showsTail(const Value& value, const std::string& tail) {
  const std::string* text = value.asString();
  return text && text->find(tail) != std::string::npos;
}

}  // namespace

std::optional<std::string> typedTail(const Step& step) {
  if (step.kind != StepKind::Type && step.kind != StepKind::Paste) return std::nullopt;
  if (step.text.empty()) return std::nullopt;
  return composedTail(step.text, kTailUnits);
}

void waitForTypedInput(const ElementRef& field, const std::optional<std::string>& tail) {
  Value value = axAttribute(field, kAXValueAttribute);
  int steady = 0;
  for (int reading = 0; reading < kReadings; ++reading) {
    if (jobInterrupt()) return;
    if (tail ? showsTail(value, *tail) : steady >= kSteadyReadings) return;
    pauseMs(kReadingMs);
    Value again = axAttribute(field, kAXValueAttribute);
    // A change resets the count. With two steady readings needed, the earliest end without a tail
    // comes after three reads and two pauses.
    steady = again == value ? steady + 1 : 0;
    value = std::move(again);
  }
}

}  // namespace orvel
