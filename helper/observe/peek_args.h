// The arguments of a peek, read once at the command's edge into checked fields.
//
// Contract: a pure function of the request's arguments (owned by the caller, read during the call
// only); any thread; never blocks. A member of the wrong JSON type counts as absent, and so do
// list entries of the wrong shape.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <rapidjson/document.h>

namespace orvel {

// A number in the form the request wrote it (an integer, or not), so that the reply gives it back
// the same way.
using RequestNumber = std::variant<std::int64_t, std::uint64_t, double>;

// An element number asked for: the number truncated toward zero, as it is echoed in `n`.
struct PeekElement {
  RequestNumber asked;
  // The number when it fits 64 bits (an int64 `asked`); a larger one names no element.
  std::optional<std::int64_t> number() const;
};

// A point asked for, in snapshot coordinates, echoed as given.
struct PeekPoint {
  RequestNumber x, y;
};

struct PeekArgs {
  std::optional<std::string> snapshot;  // `snapshot` when a non-empty string
  std::optional<std::string> app;       // `app` when a non-empty string
  std::vector<PeekElement> elements;    // the numeric entries of `elements`, in order
  std::vector<PeekPoint> points;        // the entries of `points` that are two numbers, in order
};

PeekArgs readPeekArgs(const rapidjson::Value& args);

// The number as a double (as the request's number reads as one).
double asDouble(const RequestNumber& number);
// The number as a JSON value of the same form.
rapidjson::Value numberJson(const RequestNumber& number);

}  // namespace orvel
