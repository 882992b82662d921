// Running one step under watch and judging it: "done" (an effect was seen), "no_change" (it
// evidently had none) or "unsure", with one sentence of evidence.
//
// Contract: the work queue, within one act run. Blocking: the step's own time, then one or two
// settles of the change watch (about 1 s when nothing changes, at most 6 s each).
#pragma once

#include <optional>
#include <string>

#include "act/act_context.h"
#include "act/step_args.h"
#include "job/error_value.h"
#include "platform/value.h"
#include "verify/change_watch.h"

namespace orvel {

enum class Outcome { Done, NoChange, Unsure };
const char* outcomeName(Outcome outcome);  // "done", "no_change", "unsure"

// Runs the step; its outcome, or nothing when it failed (then `err` is set).
std::optional<Outcome> doStepChecked(const Step& step, ActContext& ctx, std::string& evidence, ErrorValue& err);
// Judges a step that succeeded by its kind, from the watch begun before it.
Outcome stepOutcome(Watch& watch, const Step& step, std::string& evidence);
// A "no_change" judged while the job was being stopped becomes "unsure": the watch may have been
// cut short. Other outcomes stand.
Outcome unlessStopped(Outcome outcome, std::string& evidence);
bool valueIs(const Value& value, const std::string& expected);
// The watched field's value now; `moved` when the focus left the watched element.
std::optional<std::string> readBack(Watch& watch, bool& moved);
// Lower case, runs of white space as single spaces, no space at either end.
std::string loose(const std::string& text);
// Non-overlapping occurrences of the piece, counted from the left; 0 for an empty piece.
int occurrences(const std::string& text, const std::string& piece);

}  // namespace orvel
