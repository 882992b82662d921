// How long loading a scene takes next to parsing its text alone, for a deep element chain: loading
// must stay linear in the scene's size, whatever its depth.
#include <benchmark/benchmark.h>

#include <string>

#include <rapidjson/document.h>

#include "platform/sim/scene_loader.h"

namespace {

std::string chainScene(std::size_t depth) {
  std::string scene = R"({"apps": [{"pid": 5, "ax": )";
  for (std::size_t i = 0; i < depth; ++i) scene += R"({"role": "AXGroup", "children": [)";
  scene += "{}";
  for (std::size_t i = 0; i < depth; ++i) scene += "]}";
  return scene + "}]}";
}

void BM_ParseDeepChain(benchmark::State& state) {
  std::string text = chainScene(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    benchmark::DoNotOptimize(doc.HasParseError());
  }
}

void BM_LoadDeepChain(benchmark::State& state) {
  std::string text = chainScene(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    orvel::sim::Desktop desktop;
    std::string error;
    if (!orvel::sim::loadScene(text, 0, desktop, error)) state.SkipWithError(error.substr(0, 200).c_str());
    benchmark::DoNotOptimize(desktop.apps.size());
  }
}

}  // namespace

BENCHMARK(BM_ParseDeepChain)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDeepChain)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
