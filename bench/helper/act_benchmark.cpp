// One act step as the run makes it (delivery, change watch and judgement), over a small desktop in
// this process: a click on a check box (pressed through accessibility, watched until two polls in a
// row see nothing move) and a set_value on a text field (read back at once). Each prints the step's
// wall time, the helper's own time (the thread's CPU time, which also counts the simulated
// application answering in this process, so it is an upper bound), the rest (the fixed waits of the
// watch: 50 ms event-loop slices) and the own share. Beside them, the bare accessibility calls
// that deliver the same steps.
#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdint>
#include <functional>
#include <string>

#include "act/act_args.h"
#include "act/act_context.h"
#include "act/step_args.h"
#include "observe/look_command.h"
#include "platform/accessibility.h"
#include "platform/process_state.h"
#include "platform/sim/backend.h"
#include "platform/workspace.h"
#include "service/job_control.h"
#include "verify/step_outcome.h"

namespace {
namespace rj = rapidjson;

constexpr const char* kScene = R"({
  "displays": [{"id": 1, "bounds": [0, 0, 1512, 982], "pixelWidth": 1512}],
  "apps": [{"pid": 30, "name": "Settings", "active": true, "ax": {"children": [
    {"role": "AXWindow", "title": "General", "windowNumber": 301, "children": [
      {"id": "box", "role": "AXCheckBox", "title": "Sync", "value": 0, "frame": [20, 60, 120, 20],
       "actions": ["AXPress"], "on": {"press": [{"cmd": "toggle", "element": "box"}]}},
      {"id": "field", "role": "AXTextField", "title": "Name", "value": "a", "frame": [20, 100, 200, 24],
       "settable": ["AXValue"]}]}]}}],
  "windows": [{"number": 301, "owner": 30, "bounds": [0, 40, 800, 600], "title": "General"}]})";

struct Desktop {
  orvel::ActArgs args;
  orvel::ActContext ctx;
  std::int64_t box = 0;
  std::int64_t field = 0;
};

Desktop& desktop() {
  static Desktop* d = [] {
    std::string error;
    orvel::installProcessState(std::make_unique<orvel::ProcessState>());
    orvel::installPlatform(orvel::sim::simPlatformFromScene(kScene, error));
    orvel::beginJob(1, 1e6);  // one long command: nothing stops for a deadline
    auto* made = new Desktop;
    auto app = orvel::workspace().runningApplication(30);
    orvel::ErrorValue err;
    orvel::lookApp(*app, 0, orvel::LookOptions{}, err);
    made->ctx.snap = orvel::snapshotLatest(30);
    made->ctx.app = *app;
    made->ctx.args = &made->args;
    for (std::size_t i = 0; i < made->ctx.snap->names.size(); ++i) {
      if (made->ctx.snap->names[i] == "Sync") made->box = static_cast<std::int64_t>(i + 1);
      if (made->ctx.snap->names[i] == "Name") made->field = static_cast<std::int64_t>(i + 1);
    }
    return made;
  }();
  return *d;
}

double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
double wallSeconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Runs the step each iteration (after `vary` changed it) and reports its split into own time and
// fixed waits.
void runStep(benchmark::State& state, orvel::Step step, const std::function<void(orvel::Step&)>& vary) {
  Desktop& d = desktop();
  double wall = 0, own = 0;
  for (auto _ : state) {
    vary(step);
    double w0 = wallSeconds(), c0 = threadSeconds();
    std::string evidence;
    orvel::ErrorValue err;
    auto outcome = orvel::doStepChecked(step, d.ctx, evidence, err);
    own += threadSeconds() - c0;
    wall += wallSeconds() - w0;
    if (outcome != orvel::Outcome::Done) state.SkipWithError(("not done: " + evidence + err.message).c_str());
  }
  double n = static_cast<double>(state.iterations());
  state.counters["step_ms"] = 1e3 * wall / n;
  state.counters["own_ms"] = 1e3 * own / n;
  state.counters["fixed_waits_ms"] = 1e3 * (wall - own) / n;
  state.counters["own_share_pct"] = 100 * own / wall;
}

// A step of that kind aimed at element n of the snapshot.
orvel::Step elementStep(const std::string& kind, std::int64_t n) {
  orvel::Step step;
  step.n = 1;
  step.isObject = true;
  step.kindText = kind;
  step.kind = orvel::stepKindOf(kind);
  step.target.element = n;
  return step;
}

void BM_ActClickStep(benchmark::State& state) {
  runStep(state, elementStep("click", desktop().box), [](orvel::Step&) {});
}
BENCHMARK(BM_ActClickStep)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_ActSetValueStep(benchmark::State& state) {
  // A different value each time, so that every step changes the field.
  int i = 0;
  runStep(state, elementStep("set_value", desktop().field),
          [&i](orvel::Step& s) { s.value = "value " + std::to_string(++i); });
}
BENCHMARK(BM_ActSetValueStep)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

// The floor: the accessibility calls alone that deliver the two steps.
void BM_BarePress(benchmark::State& state) {
  Desktop& d = desktop();
  const orvel::ElementRef& box = d.ctx.snap->elements[static_cast<std::size_t>(d.box - 1)];
  for (auto _ : state) benchmark::DoNotOptimize(orvel::accessibility().axPerformAction(box, "AXPress"));
}
BENCHMARK(BM_BarePress)->Unit(benchmark::kMicrosecond);

void BM_BareSetValue(benchmark::State& state) {
  Desktop& d = desktop();
  const orvel::ElementRef& field = d.ctx.snap->elements[static_cast<std::size_t>(d.field - 1)];
  int i = 0;
  for (auto _ : state) {
    orvel::Value value = orvel::Value::string("bare " + std::to_string(++i));
    benchmark::DoNotOptimize(orvel::accessibility().axSetAttributeValue(field, "AXValue", value));
  }
}
BENCHMARK(BM_BareSetValue)->Unit(benchmark::kMicrosecond);

}  // namespace
