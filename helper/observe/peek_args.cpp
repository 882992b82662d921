/*
 * Reads a peek request's arguments into PeekArgs, keeping each number in the form the request
 * wrote it (int64, uint64 or double) so the reply can echo it back; asDouble and numberJson read
 * that variant back.
 */
#include "observe/peek_args.h"

#include <cmath>

#include "job/request_args.h"

namespace orvel {
namespace rj = rapidjson;

namespace {

// Signed first: an integer that fits int64 stays int64, only a larger one becomes uint64, and
// anything else is a double.
RequestNumber asGiven(const rj::Value& number) {
  if (number.IsInt64()) return number.GetInt64();
  if (number.IsUint64()) return number.GetUint64();
  return number.GetDouble();
}

// Truncated toward zero; a whole number that fits 64 bits becomes an integer.
RequestNumber truncated(const rj::Value& number) {
  if (number.IsInt64() || number.IsUint64()) return asGiven(number);
  double whole = std::trunc(number.GetDouble());
  // The bounds stay just inside int64's range so the cast cannot overflow: 3.9 gives int64 3 and
  // -2.7 gives -2, while 1e19 stays a double that number() reports as no element.
  if (whole >= -9.2e18 && whole <= 9.2e18) return static_cast<std::int64_t>(whole);
  return whole;
}

}  // namespace

std::optional<std::int64_t> PeekElement::number() const {
  if (const std::int64_t* n = std::get_if<std::int64_t>(&asked)) return *n;
  return std::nullopt;
}

PeekArgs readPeekArgs(const rj::Value& args) {
  PeekArgs request;
  request.snapshot = nonEmptyString(args, "snapshot");
  request.app = nonEmptyString(args, "app");
  if (const rj::Value* list = member(args, "elements"); list && list->IsArray()) {
    for (const rj::Value& entry : list->GetArray()) {
      if (entry.IsNumber()) request.elements.push_back({truncated(entry)});
    }
  }
  if (const rj::Value* list = member(args, "points"); list && list->IsArray()) {
    for (const rj::Value& entry : list->GetArray()) {
      // A malformed entry is skipped rather than failing the request, and the points after it keep
      // their order.
      if (!entry.IsArray() || entry.Size() != 2 || !entry[0].IsNumber() || !entry[1].IsNumber()) continue;
      request.points.push_back({asGiven(entry[0]), asGiven(entry[1])});
    }
  }
  return request;
}

double asDouble(const RequestNumber& number) {
  return std::visit([](auto n) { return static_cast<double>(n); }, number);
}

rj::Value numberJson(const RequestNumber& number) {
  return std::visit([](auto n) { return rj::Value(n); }, number);
}

}  // namespace orvel
