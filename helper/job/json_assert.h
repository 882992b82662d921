// RapidJSON's internal checks, on in every build: a misuse such as GetInt on a string throws
// JsonAssertion instead of being undefined behaviour (or an abort). The serve loop turns it into
// the failure "internal" for the request whose handler hit it.
//
// This header is force-included before every translation unit of the helper and of everything
// that links it (compile option of the orvel_helper target), so RAPIDJSON_ASSERT has the same
// definition wherever RapidJSON is compiled: one definition of each inline RapidJSON function.
// A check inside one of RapidJSON's noexcept functions (self-assignment, a null string pointer)
// still ends the process; those are programming errors, not data.
#pragma once

#ifdef RAPIDJSON_RAPIDJSON_H_
#error "job/json_assert.h must come before any RapidJSON header"
#endif

#include <stdexcept>

namespace orvel {

struct JsonAssertion : std::logic_error {
  JsonAssertion() : std::logic_error("a JSON value was not of the expected kind") {}
};

}  // namespace orvel

#define RAPIDJSON_ASSERT(condition) \
  ((condition) ? static_cast<void>(0) : throw ::orvel::JsonAssertion())
