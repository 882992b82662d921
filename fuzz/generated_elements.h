// How many elements the "generate" keys of a scene or control command ask for. Each key may add up
// to two million elements (platform/sim/scene_generate.h), by design, for benchmarks; the scene
// and control-line fuzzers leave out inputs that ask for more than a few thousand, so that every
// input runs in milliseconds and the search is not spent filling memory.
#pragma once

#include <cstdint>
#include <vector>

#include <rapidjson/document.h>

namespace orvel::fuzz {

inline constexpr std::uint64_t kMaxFuzzGeneratedElements = 5000;

// The elements that every "generate" member inside `json` asks for together (saturating), read
// without recursion as the loader reads them: `rows` tables of `cells` cells, each row an element
// and each cell two.
inline std::uint64_t generatedElements(const rapidjson::Value& json) {
  constexpr std::uint64_t kMany = UINT64_MAX;
  std::uint64_t total = 0;
  std::vector<const rapidjson::Value*> todo{&json};
  auto count = [](const rapidjson::Value& shape, const char* key) -> std::uint64_t {
    auto m = shape.FindMember(key);
    return m != shape.MemberEnd() && m->value.IsUint64() ? m->value.GetUint64() : 0;
  };
  while (!todo.empty()) {
    const rapidjson::Value& value = *todo.back();
    todo.pop_back();
    if (value.IsArray()) {
      for (const auto& entry : value.GetArray()) todo.push_back(&entry);
    } else if (value.IsObject()) {
      for (const auto& m : value.GetObject()) {
        if (m.name == "generate" && m.value.IsObject()) {
          std::uint64_t rows = count(m.value, "rows");
          std::uint64_t cells = count(m.value, "cells");
          if (cells > kMany / 4 || (rows != 0 && 1 + 2 * cells > (kMany - total) / rows)) return kMany;
          total += rows * (1 + 2 * cells);
        }
        todo.push_back(&m.value);
      }
    }
  }
  return total;
}

}  // namespace orvel::fuzz
