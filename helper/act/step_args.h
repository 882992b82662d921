// One step of an act, read once at the request's edge into checked fields. The step code below
// works on these records and never looks at the request's JSON again.
//
// Contract: pure functions of the value passed in (owned by the caller, read during the call
// only); any thread; never block. A member of the wrong JSON type counts as absent, except where
// a field says otherwise: a value that cannot be read at all (a click count out of range, a
// `value` that is neither text nor a number) makes the step `unreadable`, and the step fails with
// that error when its turn comes, inside a successful reply, as a step that is not an object does.
// Coordinates: `x` and `y` are pixels of the snapshot's image (observe/snapshot_store.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <rapidjson/document.h>

#include "job/error_value.h"

namespace orvel {

enum class StepKind { Unknown, Wait, Activate, Quit, Type, Key, Paste, Click, Scroll, Drag, SetValue, Action };

// What a step (or the `to` of a drag) aims at: an element of the snapshot or a point of its image.
struct StepTarget {
  // `element` when a number: its integer value, truncated toward zero and held within 64 bits, so
  // that 2^32 + 1 or 1e300 names no element instead of wrapping onto one.
  std::optional<std::int64_t> element;
  bool xGiven = false;  // `x` is a number (whether or not `y` is)
  // `x` and `y` when both are numbers.
  std::optional<double> x;
  std::optional<double> y;
  bool hasPoint() const { return x.has_value() && y.has_value(); }
};

inline constexpr int kMaxClickCount = 10;
inline constexpr int kMaxScrollAmount = 100;

struct Step {
  int n = 0;              // 1-based position in the request's `steps`
  bool isObject = false;  // false: the step fails with "bad-request", "not a step"
  std::optional<ErrorValue> unreadable;  // set: the step fails with this error when its turn comes
  std::string kindText;                  // `do` when a string, else empty
  StepKind kind = StepKind::Unknown;     // from kindText
  StepTarget target;                     // `element`, `x`, `y`
  std::optional<StepTarget> to;          // drag: `to` when an object
  bool real = false;                     // `real` is true
  // click
  bool rightButton = false;  // `button` is "right"
  int count = 1;             // `count`, 1 to kMaxClickCount
  // scroll
  std::string direction = "down";  // `direction` when a string
  int amount = 5;                  // `amount`, 1 to kMaxScrollAmount
  // wait: a plain wait lasts `seconds` or 1 s, a wait for a text at most `seconds` or 10 s; each
  // holds the number to its own range.
  std::optional<double> seconds;       // `seconds` when a number
  std::optional<std::string> waitFor;  // `for` when a string that is not empty
  bool gone = false;                   // `gone` is true: wait for the text to disappear
  // set_value: `value` when a string, or a number as its decimal text (12.5 gives "12.5");
  // nothing when `value` is missing (the field is then emptied).
  std::optional<std::string> value;
  // action: `action` when a string, else empty
  std::string action;
  // type and paste: `text` when a string, else empty; key: `keys` when a string, else empty
  std::string text;
  std::string keys;
};

// Reads step `n` (1-based) of a request.
Step readStep(const rapidjson::Value& value, int n);
StepKind stepKindOf(const std::string& kindText);
// Whether the kind is judged by the change watch (click, type, key, paste, scroll, drag,
// set_value, action).
bool isJudged(StepKind kind);

}  // namespace orvel
