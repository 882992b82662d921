// Large element trees that a scene asks for instead of writing them out: a table of N rows, each
// of K cells holding one static text, under an element that has the scene key "generate".
//
// Contract: runs while a scene or a control command loads, on that thread, with the desktop not
// yet shared or under the desktop's lock; no blocking. Coordinates: global points, top-left.
#pragma once

#include <cstdint>
#include <string>

#include <rapidjson/document.h>

#include "platform/sim/desktop.h"

namespace orvel::sim {

// The most elements one "generate" key may add, so that a typing slip cannot exhaust memory.
inline constexpr std::uint64_t kMaxGeneratedElements = 2000000;

// Appends the rows that `shape` (the value of "generate") describes to the children of element
// `serial`. On a malformed shape returns false with `error` naming `where` and the fault.
bool generateRows(const rapidjson::Value& shape, const std::string& where, Desktop& desktop, SimApp& app,
                  std::uint64_t serial, std::string& error);

}  // namespace orvel::sim
