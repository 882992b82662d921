// How long the helper's own work takes for commands over the demo desktop (no process start-up).
#include <benchmark/benchmark.h>

#include "apps/apps_command.h"
#include "platform/process_state.h"
#include "platform/sim/backend.h"
#include "service/status.h"

namespace {

// Each benchmark starts from a fresh process state and a newly loaded demo scene; a load error is
// not checked.
void useDemoDesktop() {
  std::string error;
  orvel::installProcessState(std::make_unique<orvel::ProcessState>());
  orvel::installPlatform(orvel::sim::simPlatformFromScene(orvel::sim::kDemoScene, error));
}

// The request is installed and parsed once before the loop, so each iteration times only the
// command itself.
void runCommand(benchmark::State& state, orvel::Result (*command)(const rapidjson::Value&, orvel::ErrorValue&),
                const char* args) {
  useDemoDesktop();
  rapidjson::Document request;
  request.Parse(args);
  for (auto _ : state) {
    orvel::ErrorValue err;
    // Each iteration gets a fresh error value, and the result is kept alive so the call is not
    // optimised away.
    benchmark::DoNotOptimize(command(request, err));
  }
}

void BM_Apps(benchmark::State& state) { runCommand(state, orvel::cmdApps, "{}"); }
void BM_AppsWithInstalled(benchmark::State& state) { runCommand(state, orvel::cmdApps, R"({"installed":true})"); }
void BM_Status(benchmark::State& state) { runCommand(state, orvel::cmdStatus, "{}"); }

// Loading the scene alone, which shows the setup cost that runCommand keeps out of its timing.
void BM_LoadDemoScene(benchmark::State& state) {
  for (auto _ : state) {
    std::string error;
    benchmark::DoNotOptimize(orvel::sim::simPlatformFromScene(orvel::sim::kDemoScene, error));
  }
}

}  // namespace

BENCHMARK(BM_Apps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AppsWithInstalled)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Status)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadDemoScene)->Unit(benchmark::kMicrosecond);
// Defines main, which runs every registered benchmark.
BENCHMARK_MAIN();
