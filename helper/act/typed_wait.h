// After input went to the application in front: waiting, briefly, until the focused field shows it,
// so that the judgement that follows reads the field after the application took the keys.
//
// Contract: the work queue. Blocking: at most 32 waits of 30 ms plus the value reads (each bounded
// by the messaging timeout); stops early on a cancel or the job's deadline. Never fails.
#pragma once

#include <optional>
#include <string>

#include "act/step_args.h"
#include "platform/value.h"

namespace orvel {

// What the field should come to contain: for a type or paste step with a text, the text's last 8
// UTF-16 units, widened at their start to a whole composed character (an emoji with its skin tone,
// a flag, a letter with its accent). None for key steps and empty texts.
std::optional<std::string> typedTail(const Step& step);

// Reads the field's value up to 32 times, 30 ms apart, until it is a text that contains the tail;
// without a tail, until two readings in a row found it unchanged.
void waitForTypedInput(const ElementRef& field, const std::optional<std::string>& tail);

}  // namespace orvel
